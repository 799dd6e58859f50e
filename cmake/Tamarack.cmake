# Helpers shared by the folders: every folder's sources are picked up by glob, so adding a
# file to a folder needs no edit here.

# tamarack_includes(NAME): the kit's include directory for a target and its users, include/ of
# the source tree when built here and TAMARACK_INSTALL_INCLUDEDIR once installed; and C++20,
# which the headers need.
function(tamarack_includes name)
  get_target_property(type ${name} TYPE)
  set(scope PUBLIC)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  endif()
  # Users see the public headers (include/tamarack/...) only; the kit's own sources also see
  # the internal headers beside them.
  target_include_directories(${name} ${scope} $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                             $<INSTALL_INTERFACE:${TAMARACK_INSTALL_INCLUDEDIR}>)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  endif()
  target_compile_features(${name} ${scope} cxx_std_20)
  add_library(Tamarack::${name} ALIAS ${name})
endfunction()

# tamarack_library(NAME DIR [LIBS libs...]): one static library of the kit from every *.cpp in
# DIR, also known as Tamarack::NAME as in the installed package.
function(tamarack_library name dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_library(${name} STATIC ${srcs})
  tamarack_includes(${name})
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
