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
  target_compile_definitions(${name} PRIVATE QB_DATA_DIR="${QB_DATA_DIR}" QB_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_PREFIX "${name}:"
    PROPERTIES ENVIRONMENT "QUORBYX_REGISTRY_DIR=${CMAKE_BINARY_DIR}/test-registry")
endfunction()
