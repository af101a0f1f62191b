# The device benchmark compares the software device with pixman drawing the same frames.
find_package(PkgConfig REQUIRED)
# bench/run installs it (this folder's packages file) before configuring with QV_BENCH_DEPS.
pkg_check_modules(QV_PIXMAN IMPORTED_TARGET pixman-1)
if(NOT QV_PIXMAN_FOUND)
  message(FATAL_ERROR "pixman-1 is missing: run the benchmarks through bench/run")
endif()
target_link_libraries(${target} PRIVATE platform PkgConfig::QV_PIXMAN)
