# One static library per top-level folder: every .cpp below the folder belongs
# to it, so adding a source file needs no edit here.
function(qb_library name dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
endfunction()

# One test program per top-level folder, built from tests/<folder>/**.cpp.
function(qb_test_program name dir)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock)
  # A test folder with its own main (to start the core once) gets no gtest_main.
  list(FILTER _srcs INCLUDE REGEX "_test_main\\.cpp$")
  if(NOT _srcs)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  qb_build_paths(${name} QB_DATA_DIR="${QB_DATA_DIR}" QB_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${name}:"
    PROPERTIES ENVIRONMENT "QUORBYX_REGISTRY_DIR=${CMAKE_BINARY_DIR}/test-registry")
endfunction()

# Where a test or benchmark program finds its files (the source and data
# folders, programs built here, its output folder) goes into a header of its
# own, buildpaths.h, rather than onto every compile line: only the files that
# include it then depend on where the checkout lies, so compiled objects are
# shared by checkouts in other folders through the compiler cache.
# Arguments are NAME="value" pairs as target_compile_definitions takes them;
# values may hold generator expressions.
function(qb_build_paths target)
  foreach(d IN LISTS ARGN)
    string(FIND "${d}" "=" eq)
    string(SUBSTRING "${d}" 0 ${eq} macro)
    math(EXPR from "${eq} + 1")
    string(SUBSTRING "${d}" ${from} -1 value)
    set_property(TARGET ${target} APPEND_STRING PROPERTY QB_BUILD_PATHS "#define ${macro} ${value}\n")
  endforeach()
  get_property(dir TARGET ${target} PROPERTY QB_BUILD_PATHS_DIR)
  if(NOT dir)
    set(dir "${CMAKE_BINARY_DIR}/buildpaths/${target}")
    set_property(TARGET ${target} PROPERTY QB_BUILD_PATHS_DIR "${dir}")
    target_include_directories(${target} PRIVATE "${dir}")
    # Written once the folder's lists have given every path of the target
    # (a deferred call reads its arguments when it runs: the name goes in now).
    cmake_language(EVAL CODE "cmake_language(DEFER CALL qb_write_build_paths [[${target}]])")
  endif()
endfunction()

function(qb_write_build_paths target)
  get_property(dir TARGET ${target} PROPERTY QB_BUILD_PATHS_DIR)
  get_property(paths TARGET ${target} PROPERTY QB_BUILD_PATHS)
  file(GENERATE OUTPUT "${dir}/buildpaths.h"
    CONTENT "// Written by the build: where this program finds its files.\n#pragma once\n${paths}")
endfunction()
