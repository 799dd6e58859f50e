# The repository's own checks (scripts/): each one fed what it must refuse.
add_test(NAME scripts.check_named_calls
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_named_calls_test.sh)
set_tests_properties(scripts.check_named_calls PROPERTIES TIMEOUT 60)
add_test(NAME scripts.check_layers COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_layers_test.sh)
set_tests_properties(scripts.check_layers PROPERTIES TIMEOUT 60)
