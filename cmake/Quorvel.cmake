# Build helpers shared by every folder.
#
#   qv_library(NAME folder-lib [DEPS ...])       one static library from every .cpp below this folder
#   qv_engine_library(NAME lib [DEPS ...] [RELEASE_DEPS ...])
#                                                the same sources twice: NAME (development) and
#                                                NAME_r (QV_RELEASE defined) for the release engine
#   qv_program(NAME exe SOURCES ... LIBS ...)   an executable; its libraries are linked as one group,
#                                                because the library calls back into the engine
#   qv_link_group(target lib ...)                that group for any other target (benchmarks, fuzzers)
#   qv_test(NAME exe SOURCES ... LIBS ...)      a GoogleTest executable registered with ctest
#
# Sources are found with CONFIGURE_DEPENDS globs, so adding a file needs no edit here.

set(QV_ROOT "${CMAKE_SOURCE_DIR}")
# The development engine's folders, top floor first: the dispatch reaches into the subsystems,
# and they stand on the script base.
set(QV_ENGINE_LIBS engine_dispatch engine_media engine_widgets engine_display engine_script)
set(QV_ENGINE_LIBS_R engine_release engine_dispatch_r engine_media_r engine_widgets_r
                     engine_display_r engine_script_r)

add_library(qv_options INTERFACE)
target_include_directories(qv_options INTERFACE "${QV_ROOT}")
target_compile_options(qv_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra>
  $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra>)
if(QV_WERROR)
  target_compile_options(qv_options INTERFACE -Werror)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # Narrow literals are Shift-JIS at run time; sources stay UTF-8.
  target_compile_options(qv_options INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-fexec-charset=CP932>)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12's restrict check misreads std::string's own copies once they are inlined (a compiler
  # fault mended in GCC 13): it reports overlaps of 2^63 bytes wherever a short literal is
  # assigned or appended, and which places it hits changes with every inlining decision.
  target_compile_options(qv_options INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
endif()
if(QV_SANITIZE)
  target_compile_options(qv_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined)
  target_link_options(qv_options INTERFACE -fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # The sanitizers' instrumentation makes GCC's flow analysis see uninitialised reads inside
    # the standard library (std::regex, std::function) that are not there.
    target_compile_options(qv_options INTERFACE -Wno-maybe-uninitialized)
  endif()
endif()
if(QV_FUZZ)
  # Every sanitizer report ends the run as a crash: left to recover, UBSan prints its report and
  # the run goes on to pass.
  target_compile_options(qv_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                         -fno-sanitize-recover=all)
  target_link_options(qv_options INTERFACE -fsanitize=address,undefined)
endif()
find_package(Threads REQUIRED)
target_link_libraries(qv_options INTERFACE Threads::Threads ${CMAKE_DL_LIBS})

function(qv_glob_sources out dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# One project library from srcs; a folder whose sources have not been written yet still gives
# a target to link against (an INTERFACE library).
function(qv_add_project_library name srcs deps)
  set_property(GLOBAL APPEND PROPERTY QV_PROJECT_LIBS ${name})
  if(NOT srcs)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE qv_options ${deps})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC qv_options ${deps})
endfunction()

function(qv_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  set(srcs ${ARG_SOURCES})
  if(NOT srcs)
    qv_glob_sources(srcs "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  qv_add_project_library(${name} "${srcs}" "${ARG_DEPS}")
endfunction()

function(qv_engine_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;RELEASE_DEPS;SOURCES" ${ARGN})
  set(srcs ${ARG_SOURCES})
  if(NOT srcs)
    qv_glob_sources(srcs "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  qv_add_project_library(${name} "${srcs}" "${ARG_DEPS}")
  qv_add_project_library(${name}_r "${srcs}" "${ARG_RELEASE_DEPS}")
  if(srcs)
    target_compile_definitions(${name}_r PUBLIC QV_RELEASE=1)
  endif()
endfunction()

# Links the project libraries among libs, with every project library they depend on, as one
# RESCAN group: the library calls back into the engine, so no order of single libraries links.
# A library with no sources yet (an INTERFACE target) cannot join a group and is linked on its own.
function(qv_link_group target)
  get_property(project_libs GLOBAL PROPERTY QV_PROJECT_LIBS)
  set(pending ${ARGN})
  set(group)
  set(others)
  while(pending)
    list(POP_FRONT pending lib)
    if(lib IN_LIST group OR lib IN_LIST others)
      continue()
    endif()
    if(NOT lib IN_LIST project_libs)
      # Outside libraries reach the target through the usage requirements of the project
      # libraries that name them; only those named by the caller are linked here.
      if(lib IN_LIST ARGN)
        list(APPEND others ${lib})
      endif()
      continue()
    endif()
    get_target_property(type ${lib} TYPE)
    get_target_property(deps ${lib} INTERFACE_LINK_LIBRARIES)
    if(deps)
      list(APPEND pending ${deps})
    endif()
    if(type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND others ${lib})
    else()
      list(APPEND group ${lib})
    endif()
  endwhile()
  if(group)
    list(JOIN group "," joined)
    target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${joined}>")
  endif()
  if(others)
    target_link_libraries(${target} PRIVATE ${others})
  endif()
endfunction()

function(qv_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE qv_options)
  qv_link_group(${name} ${ARG_LIBS})
endfunction()

include(GoogleTest)
# The tests' own main (tests/support/test_main.cpp): every test process gets private lock
# folders, so an engine running on the machine or another test run never holds a test's lock.
# Test programs not made by qv_test call qv_test_main_library() and link qv_test_main.
macro(qv_test_main_library)
  find_package(GTest REQUIRED)
  if(NOT TARGET qv_test_main)
    add_library(qv_test_main STATIC "${QV_ROOT}/tests/support/test_main.cpp")
    target_link_libraries(qv_test_main PUBLIC qv_options GTest::gtest)
  endif()
endmacro()

function(qv_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()
  endif()
  qv_test_main_library()
  add_executable(${name} ${ARG_SOURCES})
  qv_link_group(${name} ${ARG_LIBS})
  target_link_libraries(${name} PRIVATE qv_options GTest::gtest qv_test_main)
  # Listing the tests is a hang guard only: a sanitized program on a busy machine was seen to
  # take 9 s to start (the default limit is 5 s).
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
                       PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
endfunction()
