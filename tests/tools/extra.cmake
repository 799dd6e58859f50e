# The sysop tools: tested in-process on fakes and as the built programs (found through
# TAMARACK_BINARY_DIR under ctest, or the build directory when the binary is run by hand).
tamarack_test(tools_tests tools tamarack_dropfile_checker)
if(TARGET tools_tests)
  add_dependencies(tools_tests tamarack-dropfile)
  target_compile_definitions(tools_tests PRIVATE TAMARACK_BINARY_DIR_DEFAULT="${PROJECT_BINARY_DIR}")
endif()
