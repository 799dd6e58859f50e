# Helpers shared by the folders: every folder's sources are picked up by glob, so adding a
# file to a folder needs no edit here.

# tamarack_library(NAME DIR [LIBS libs...])
function(tamarack_library name dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# tamarack_test(NAME DIR LIBS...): one GoogleTest binary from every *.cpp in DIR.
function(tamarack_test name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} tamarack_test_support GTest::gtest GTest::gmock
                        GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120
                       PROPERTIES TIMEOUT 300 ENVIRONMENT
                       "TAMARACK_SOURCE_DIR=${PROJECT_SOURCE_DIR};TAMARACK_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()
