# The program the terminal check runs under tmux.
add_executable(screen_demo ${CMAKE_CURRENT_SOURCE_DIR}/screen/demo/screen_demo.cpp)
target_link_libraries(screen_demo PRIVATE tamarack_platform)
add_dependencies(screen_tests screen_demo)
