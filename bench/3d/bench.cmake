# The 3D benchmark compares the software device with Mesa's software rasteriser (OSMesa) drawing
# the same mesh, and draws a skinned model through the library.
find_package(PkgConfig REQUIRED)
# bench/run installs it (this folder's packages file) before configuring with QV_BENCH_DEPS.
pkg_check_modules(QV_OSMESA IMPORTED_TARGET osmesa)
if(NOT QV_OSMESA_FOUND)
  message(FATAL_ERROR "osmesa is missing: run the benchmarks through bench/run")
endif()
qv_link_group(${target} ${QV_ENGINE_LIBS})
target_link_libraries(${target} PRIVATE PkgConfig::QV_OSMESA)
