# The layer benchmark runs the engine's frame update and layer draw over a title scene and
# compares with pixman compositing the same layers.
find_package(PkgConfig REQUIRED)
# bench/run installs it (this folder's packages file) before configuring with QV_BENCH_DEPS.
pkg_check_modules(QV_PIXMAN IMPORTED_TARGET pixman-1)
if(NOT QV_PIXMAN_FOUND)
  message(FATAL_ERROR "pixman-1 is missing: run the benchmarks through bench/run")
endif()
qv_link_group(${target} ${QV_ENGINE_LIBS})
target_link_libraries(${target} PRIVATE PkgConfig::QV_PIXMAN)
