# The door's own program is run by a test on a pseudo-terminal, as a BBS would start it.
if(TARGET app_tests)
  add_dependencies(app_tests marigold)
  target_compile_definitions(app_tests PRIVATE TAMARACK_BINARY_DIR_DEFAULT="${PROJECT_BINARY_DIR}")
  target_link_libraries(app_tests PRIVATE util)
endif()
