# The door without a board, in each arrangement of docs/boards/telnetd-socat.md, with a real
# client (telnet, or socat on a serial line made of a pseudo-terminal pair): the screen shows,
# Enter ends the door with exit code 0 and the drop file is written back. A mode whose tools
# are not installed (socat, telnet, telnetd) reports SKIP with the reason.
# arrangement.door brings the door's program up to date first (ctest -L arrangements alone too).
add_test(NAME arrangement.door
         COMMAND ${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR} --target marigold)
set_tests_properties(arrangement.door PROPERTIES
                     FIXTURES_SETUP arrangement_door TIMEOUT 300 LABELS arrangements)
foreach(mode IN ITEMS stdio socket connect-back pty telnetd)
  add_test(NAME arrangement.${mode}
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/arrangement.sh ${mode} --check)
  set_tests_properties(arrangement.${mode} PROPERTIES
                       ENVIRONMENT "MARIGOLD=$<TARGET_FILE:marigold>"
                       FIXTURES_REQUIRED arrangement_door
                       SKIP_RETURN_CODE 77 TIMEOUT 60 LABELS arrangements)
endforeach()
