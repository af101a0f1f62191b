# The sprite benchmark draws through the library's sprite batch and compares with pixman
# compositing the same transformed images.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QV_PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
qv_link_group(${target} library_core library_3d)
target_link_libraries(${target} PRIVATE PkgConfig::QV_PIXMAN)
