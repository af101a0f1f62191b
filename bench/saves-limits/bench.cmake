# The programs as a player runs them, each in a title folder of its own, and libpng and libjpeg
# alone as the anchors of the pictures.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QV_SAVES_LIMITS_DEPS REQUIRED IMPORTED_TARGET libpng libjpeg zlib)
target_link_libraries(${target} PRIVATE PkgConfig::QV_SAVES_LIMITS_DEPS)
add_dependencies(${target} QuorvelD QVConverter Orsel)
target_compile_definitions(${target} PRIVATE QV_QUORVELD="$<TARGET_FILE:QuorvelD>"
                           QV_QVCONVERTER="$<TARGET_FILE:QVConverter>"
                           QV_ORSEL_MODULE="$<TARGET_FILE:Orsel>")
