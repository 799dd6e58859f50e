# The example doors (examples/): a setup test installs the kit and builds them against the
# installed package, then examples_tests starts each one for a remote caller on a
# pseudo-terminal; the kit's own programs are built against the same installed package. Like
# the install tests they build again: ctest -L examples (or -LE).
if(TAMARACK_INSTALL)
  set(tamarack_examples_work ${CMAKE_CURRENT_BINARY_DIR}/examples-check)
  set(tamarack_examples_flags "")
  if(TAMARACK_SANITIZE)
    set(tamarack_examples_flags "-fsanitize=address,undefined")
  endif()
  add_test(NAME examples.build_against_installed_kit
           COMMAND ${CMAKE_COMMAND} -DWORK=${tamarack_examples_work}
                   -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBUILD_DIR=${PROJECT_BINARY_DIR}
                   -DGENERATOR=${CMAKE_GENERATOR} -DCXX=${CMAKE_CXX_COMPILER}
                   -DBUILD_TYPE=${CMAKE_BUILD_TYPE} -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
                   "-DFLAGS=${tamarack_examples_flags}"
                   -P ${CMAKE_CURRENT_LIST_DIR}/build_examples.cmake)
  set_tests_properties(examples.build_against_installed_kit PROPERTIES
                       FIXTURES_SETUP tamarack_examples LABELS examples TIMEOUT 300)

  # Marigold! and the drop-file checker built the same way, from copies of their folders alone.
  add_test(NAME programs.build_against_installed_kit
           COMMAND ${CMAKE_COMMAND} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/programs-check
                   -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DPREFIX=${tamarack_examples_work}/prefix
                   -DGENERATOR=${CMAKE_GENERATOR} -DCXX=${CMAKE_CXX_COMPILER}
                   -DBUILD_TYPE=${CMAKE_BUILD_TYPE} "-DFLAGS=${tamarack_examples_flags}"
                   -P ${CMAKE_CURRENT_LIST_DIR}/build_programs.cmake)
  set_tests_properties(programs.build_against_installed_kit PROPERTIES
                       FIXTURES_REQUIRED tamarack_examples LABELS examples TIMEOUT 300)

  add_executable(examples_tests ${CMAKE_CURRENT_LIST_DIR}/examples_test.cpp)
  target_compile_definitions(examples_tests PRIVATE
                             TAMARACK_EXAMPLES_BUILD_DEFAULT="${tamarack_examples_work}/build"
                             TAMARACK_BINARY_DIR_DEFAULT="${PROJECT_BINARY_DIR}")
  target_link_libraries(examples_tests PRIVATE tamarack_test_support GTest::gtest
                        GTest::gtest_main util)
  gtest_discover_tests(examples_tests DISCOVERY_TIMEOUT 120
                       PROPERTIES TIMEOUT 60 LABELS examples FIXTURES_REQUIRED tamarack_examples
                       ENVIRONMENT "TAMARACK_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endif()
