# What `cmake --install` puts where. Component `dev`: the kit's static libraries, headers, CMake
# package (find_package(Tamarack), target Tamarack::tamarack) and tamarack.pc. Component
# `runtime`: the programs, the sample door folder, the docs and the licence.
include(CMakePackageConfigHelpers)

# The kit's libraries from the top layer down: the link order tamarack.pc gives.
set(tamarack_layers tamarack_input tamarack_core tamarack_display tamarack_dropfiles
    tamarack_base tamarack_platform)
set(tamarack_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Tamarack)

install(TARGETS ${tamarack_layers} tamarack tamarack_fakes EXPORT TamarackTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
# The public headers, tamarack/... (the platform's fakes included, for door authors' tests).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/tamarack DESTINATION ${TAMARACK_INSTALL_INCLUDEDIR}
        COMPONENT dev FILES_MATCHING PATTERN "*.h")

install(EXPORT TamarackTargets NAMESPACE Tamarack:: DESTINATION ${tamarack_cmake_dir}
        COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/TamarackConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/TamarackConfig.cmake
                              INSTALL_DESTINATION ${tamarack_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TamarackConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TamarackConfig.cmake
              ${PROJECT_BINARY_DIR}/TamarackConfigVersion.cmake
        DESTINATION ${tamarack_cmake_dir} COMPONENT dev)

# tamarack.pc finds its prefix from its own place (${pcfiledir}), so an install moved or made
# with `cmake --install --prefix` is still right; absolute directories stay as given.
file(RELATIVE_PATH tamarack_pc_up /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
string(REGEX REPLACE "/$" "" tamarack_pc_up "${tamarack_pc_up}")
set(tamarack_pc_prefix "\${pcfiledir}/${tamarack_pc_up}")
foreach(kind libdir includedir)
  if(kind STREQUAL "libdir")
    set(dir ${CMAKE_INSTALL_LIBDIR})
  else()
    set(dir ${TAMARACK_INSTALL_INCLUDEDIR})
  endif()
  if(IS_ABSOLUTE "${dir}")
    set(tamarack_pc_${kind} "${dir}")
  else()
    set(tamarack_pc_${kind} "\${prefix}/${dir}")
  endif()
endforeach()
list(TRANSFORM tamarack_layers PREPEND -l OUTPUT_VARIABLE tamarack_pc_libs)
list(JOIN tamarack_pc_libs " " tamarack_pc_libs)
configure_file(${CMAKE_CURRENT_LIST_DIR}/tamarack.pc.in ${PROJECT_BINARY_DIR}/tamarack.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tamarack.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT dev)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/dist/ DESTINATION ${CMAKE_INSTALL_DATADIR}/marigold/sample
        COMPONENT runtime)
file(GLOB tamarack_docs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${tamarack_docs}
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/boards DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT runtime)
install(FILES ${PROJECT_SOURCE_DIR}/docs/man/marigold.1 ${PROJECT_SOURCE_DIR}/docs/man/tamarack-dropfile.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
