# What `cmake --install` puts where. Component `dev` (package libtamarack-dev): the kit's static
# libraries, headers, CMake package (find_package(Tamarack), target Tamarack::tamarack),
# tamarack.pc, tamarack(3), and in its doc folder the reference pages and the example doors.
# Component `runtime` (package marigold): the programs, their manual pages, the sample door
# folder, the node wrappers and the pages for sysops.
#
# Both doc folders hold README.md and docs/ laid out as in the source tree, so the pages' links
# to each other work where they are installed. With TAMARACK_DEBIAN (scripts/build-deb.sh) each
# doc folder gets Debian's copyright file and changelog.gz instead of LICENSE, and the static
# libraries are installed without their debug information.
include(CMakePackageConfigHelpers)

option(TAMARACK_DEBIAN "Install as the Debian packages lay it out (copyright, changelog.gz)" OFF)
set(TAMARACK_INSTALL_KIT_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/libtamarack-dev" CACHE STRING
    "The kit's documentation and examples (the doc folder of libtamarack-dev)")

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
if(TAMARACK_DEBIAN AND CMAKE_STRIP)
  # As Debian strips static libraries: no debug information, no compiler comments.
  foreach(lib IN LISTS tamarack_layers)
    install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug --remove-section=.comment
                  --remove-section=.note --enable-deterministic-archives
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/lib${lib}.a\")"
            COMPONENT dev)
  endforeach()
endif()

# The manual pages, compressed as Debian wants them (man reads them so everywhere).
find_program(TAMARACK_GZIP gzip)
mark_as_advanced(TAMARACK_GZIP)
function(tamarack_man_page page section component)
  set(source ${PROJECT_SOURCE_DIR}/docs/man/${page}.${section})
  set(dest ${CMAKE_INSTALL_MANDIR}/man${section})
  if(TAMARACK_GZIP)
    set(copy ${PROJECT_BINARY_DIR}/man/${page}.${section})
    set(packed ${copy}.gz)
    add_custom_command(OUTPUT ${packed} COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
                       COMMAND ${TAMARACK_GZIP} -9nf ${copy} DEPENDS ${source} VERBATIM)
    add_custom_target(man_${page} ALL DEPENDS ${packed})
    install(FILES ${packed} DESTINATION ${dest} COMPONENT ${component})
  else()
    install(FILES ${source} DESTINATION ${dest} COMPONENT ${component})
  endif()
endfunction()
tamarack_man_page(marigold 1 runtime)
tamarack_man_page(tamarack-dropfile 1 runtime)
tamarack_man_page(marigold-setup 1 runtime)
tamarack_man_page(tamarack 3 dev)

# README.md and docs/ into a doc folder, as laid out in the source tree.
function(tamarack_docs docdir component)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${docdir} COMPONENT ${component})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${docdir}/docs COMPONENT ${component}
          FILES_MATCHING PATTERN "*.md" PATTERN "man" EXCLUDE)
  if(TAMARACK_DEBIAN)
    tamarack_docs_debian(${docdir} ${component})
  else()
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${docdir} COMPONENT ${component})
  endif()
endfunction()

# Debian's copyright file and changelog.gz into a doc folder.
function(tamarack_docs_debian docdir component)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in
                 ${PROJECT_BINARY_DIR}/debian/copyright @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in
                 ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
  if(NOT TARGET debian_changelog)
    set(log ${PROJECT_BINARY_DIR}/debian/packed/changelog)
    add_custom_command(OUTPUT ${log}.gz
                       COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_BINARY_DIR}/debian/changelog ${log}
                       COMMAND ${TAMARACK_GZIP} -9nf ${log}
                       DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog VERBATIM)
    add_custom_target(debian_changelog ALL DEPENDS ${log}.gz)
  endif()
  install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/packed/changelog.gz
          DESTINATION ${docdir} COMPONENT ${component})
endfunction()
if(TAMARACK_DEBIAN AND NOT TAMARACK_GZIP)
  message(FATAL_ERROR "TAMARACK_DEBIAN needs gzip for the changelog and the manual pages")
endif()

tamarack_docs(${CMAKE_INSTALL_DOCDIR} runtime)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/dist/ DESTINATION ${CMAKE_INSTALL_DATADIR}/marigold/sample
        COMPONENT runtime)

tamarack_docs(${TAMARACK_INSTALL_KIT_DOCDIR} dev)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${TAMARACK_INSTALL_KIT_DOCDIR}/examples
        COMPONENT dev)

# Debian's programs are stripped, their debug information in marigold-dbgsym (component
# dbgsym) under /usr/lib/debug/.build-id, where gdb finds it by the programs' build ID. Both
# are taken from the programs in the build tree, after they are installed.
if(TAMARACK_DEBIAN)
  find_program(TAMARACK_OBJCOPY NAMES objcopy)
  find_program(TAMARACK_READELF NAMES readelf)
  mark_as_advanced(TAMARACK_OBJCOPY TAMARACK_READELF)
  if(NOT TAMARACK_OBJCOPY OR NOT TAMARACK_READELF OR NOT CMAKE_STRIP)
    message(FATAL_ERROR "TAMARACK_DEBIAN needs objcopy, readelf and strip (binutils)")
  endif()
  foreach(program marigold tamarack-dropfile)
    install(CODE "
      set(program \"$<TARGET_FILE:${program}>\")
      execute_process(COMMAND \"${TAMARACK_READELF}\" -n \"\${program}\" OUTPUT_VARIABLE notes)
      if(NOT notes MATCHES \"Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)\")
        message(FATAL_ERROR \"\${program} has no build ID\")
      endif()
      set(debug \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/debug/.build-id/\${CMAKE_MATCH_1}\")
      file(MAKE_DIRECTORY \"\${debug}\")
      execute_process(COMMAND \"${TAMARACK_OBJCOPY}\" --only-keep-debug --compress-debug-sections
                      \"\${program}\" \"\${debug}/\${CMAKE_MATCH_2}.debug\" COMMAND_ERROR_IS_FATAL ANY)
      file(CHMOD \"\${debug}/\${CMAKE_MATCH_2}.debug\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)"
      COMPONENT dbgsym)
    install(CODE "
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
                      --remove-section=.note
                      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
                      COMMAND_ERROR_IS_FATAL ANY)"
      COMPONENT runtime)
  endforeach()
  tamarack_docs_debian(${CMAKE_INSTALL_DATAROOTDIR}/doc/marigold-dbgsym dbgsym)
endif()

# The static programs' reasons, for lintian (packaging/debian/marigold.lintian-overrides).
if(TAMARACK_DEBIAN AND TAMARACK_STATIC_PROGRAMS_LINKED)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/marigold.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME marigold
          COMPONENT runtime)
endif()
