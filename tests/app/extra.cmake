# The door's own program is run by a test on a pseudo-terminal, as a BBS would start it.
if(TARGET app_tests)
  add_dependencies(app_tests marigold)
  target_compile_definitions(app_tests PRIVATE TAMARACK_BINARY_DIR_DEFAULT="${PROJECT_BINARY_DIR}")
  target_link_libraries(app_tests PRIVATE util)
endif()

# A door with a deliberate hole, for the sandbox's tests (tests/app/probe).
if(TARGET app_tests)
  add_executable(probe_door ${CMAKE_CURRENT_LIST_DIR}/probe/probe_door.cpp)
  target_link_libraries(probe_door PRIVATE tamarack)
  add_dependencies(app_tests probe_door)
endif()

# A door that runs a program on the caller's line, and the program (tests/app/relay).
if(TARGET app_tests)
  add_executable(relay_door ${CMAKE_CURRENT_LIST_DIR}/relay/relay_door.cpp)
  target_link_libraries(relay_door PRIVATE tamarack)
  add_executable(relay_echo ${CMAKE_CURRENT_LIST_DIR}/relay/relay_echo.cpp)
  add_dependencies(app_tests relay_door relay_echo)
endif()
