# The kit as a door author gets it: installed and found with find_package and pkg-config, or
# added to a door's project with add_subdirectory; and the Debian packages, with lintian. These build again,
# so they carry labels of their own (ctest -L install / -L package, or -LE to leave them out).
set(tamarack_check_args -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBUILD_DIR=${PROJECT_BINARY_DIR}
    -DGENERATOR=${CMAKE_GENERATOR} -DCXX=${CMAKE_CXX_COMPILER} -DBUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DVERSION=${PROJECT_VERSION} -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
    -DINCLUDEDIR=${CMAKE_INSTALL_INCLUDEDIR} -DDATADIR=${CMAKE_INSTALL_DATADIR}
    -DDOCDIR=${CMAKE_INSTALL_DOCDIR})
if(TAMARACK_SANITIZE)
  list(APPEND tamarack_check_args "-DFLAGS=-fsanitize=address,undefined")
endif()

if(TAMARACK_INSTALL)
  add_test(NAME install.find_package_and_pkg_config
           COMMAND ${CMAKE_COMMAND} -DMODE=installed -DWORK=${CMAKE_CURRENT_BINARY_DIR}/install-check
                   ${tamarack_check_args} -P ${CMAKE_CURRENT_LIST_DIR}/check.cmake)
  set_tests_properties(install.find_package_and_pkg_config PROPERTIES LABELS install TIMEOUT 300)
endif()
add_test(NAME install.add_subdirectory
         COMMAND ${CMAKE_COMMAND} -DMODE=subdirectory -DWORK=${CMAKE_CURRENT_BINARY_DIR}/subdirectory-check
                 ${tamarack_check_args} -P ${CMAKE_CURRENT_LIST_DIR}/check.cmake)
set_tests_properties(install.add_subdirectory PROPERTIES LABELS install TIMEOUT 300)

add_test(NAME package.deb
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/check-deb.sh ${CMAKE_CURRENT_BINARY_DIR}/deb-check)
set_tests_properties(package.deb PROPERTIES LABELS package TIMEOUT 300
                     FIXTURES_SETUP tamarack_debs)
add_test(NAME package.lintian
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/lintian.sh ${CMAKE_CURRENT_BINARY_DIR}/deb-check)
set_tests_properties(package.lintian PROPERTIES LABELS package TIMEOUT 300 SKIP_RETURN_CODE 77
                     FIXTURES_REQUIRED tamarack_debs)

# The docs' code: every C++ block of docs/kit.md and the README built against the installed kit,
# and the door project they show built with its tests run (tests/install/doc_blocks.cmake).
if(TAMARACK_INSTALL)
  add_test(NAME install.docs_code_blocks
           COMMAND ${CMAKE_COMMAND} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/docs-check
                   "-DDOCS=docs/kit.md;README.md" -DCTEST=${CMAKE_CTEST_COMMAND}
                   ${tamarack_check_args} -P ${CMAKE_CURRENT_LIST_DIR}/doc_blocks.cmake)
  set_tests_properties(install.docs_code_blocks PROPERTIES LABELS install TIMEOUT 300
                       SKIP_REGULAR_EXPRESSION "doc blocks skipped:")
endif()
