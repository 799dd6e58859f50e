# marigold-setup and the docs against the programs, as installed: a setup test installs the
# runtime component (the programs, the sample, the wrappers, the docs) into a prefix of its own;
# setup_tests then runs marigold-setup there and a door through the wrapper it links, and
# checks every command, setting, file and link the docs show, and the sample's screen
# (ctest -L setup).
if(TAMARACK_INSTALL)
  set(tamarack_setup_prefix ${CMAKE_CURRENT_BINARY_DIR}/setup-prefix)
  add_test(NAME setup.install_runtime
           COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${tamarack_setup_prefix}
                   --component runtime)
  set_tests_properties(setup.install_runtime PROPERTIES FIXTURES_SETUP tamarack_runtime
                       LABELS setup TIMEOUT 120)
  file(GLOB tamarack_setup_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
  add_executable(setup_tests ${tamarack_setup_srcs})
  target_compile_definitions(setup_tests PRIVATE
                             TAMARACK_SETUP_PREFIX_DEFAULT="${tamarack_setup_prefix}"
                             TAMARACK_BINARY_DIR_DEFAULT="${PROJECT_BINARY_DIR}"
                             TAMARACK_DOCDIR="${CMAKE_INSTALL_DOCDIR}"
                             TAMARACK_DATADIR="${CMAKE_INSTALL_DATADIR}"
                             TAMARACK_BINDIR="${CMAKE_INSTALL_BINDIR}")
  target_link_libraries(setup_tests PRIVATE tamarack_test_support tamarack_platform GTest::gtest
                        GTest::gtest_main util)
  add_dependencies(setup_tests marigold tamarack-dropfile)
  gtest_discover_tests(setup_tests DISCOVERY_TIMEOUT 120
                       PROPERTIES TIMEOUT 120 LABELS setup FIXTURES_REQUIRED tamarack_runtime
                       ENVIRONMENT "TAMARACK_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endif()
