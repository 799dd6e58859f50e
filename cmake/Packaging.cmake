# Debian packages by CPack (scripts/build-deb.sh): `marigold` (component runtime: the programs,
# the sample door folder, the docs) and `libtamarack-dev` (component dev: the kit's headers,
# static libraries, CMake package and tamarack.pc).
set(CPACK_PACKAGE_NAME marigold)
set(CPACK_PACKAGE_VENDOR "the Marigold! and Tamarack authors")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PROJECT_HOMEPAGE_URL}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_COMPONENTS_ALL runtime dev)
# Each package's synopsis is the project's description; these follow it.
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "The door program marigold, tamarack-dropfile (the sysop's drop-file checker),\na sample door folder and the docs. Licence: MIT.")
set(CPACK_COMPONENT_DEV_DESCRIPTION
    "The door kit for door authors: headers, static libraries, CMake package\n(find_package(Tamarack)) and pkg-config file (tamarack.pc). Licence: MIT.")

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Marigold! maintainers <marigold@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME marigold)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION comm)
# The programs' shared libraries (ncursesw, tinfo, libtelnet, libseccomp, libc, libstdc++) as
# dpkg-shlibdeps finds them when they are linked dynamically; listed by hand where it is missing.
find_program(TAMARACK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TAMARACK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS
      "libc6, libgcc-s1, libstdc++6, libncursesw6, libtinfo6, libtelnet2, libseccomp2")
endif()
# Static programs (TAMARACK_STATIC_PROGRAMS) need no shared library, so dpkg-shlibdeps finds
# nothing; what glibc may still load at run time (an NSS module other than files and dns for a
# host name that is not a number or localhost, a character-set module for a sysop's locale
# other than UTF-8) comes from libc6, of the version they were linked with.
if(TAMARACK_STATIC_PROGRAMS_LINKED)
  execute_process(COMMAND getconf GNU_LIBC_VERSION OUTPUT_VARIABLE tamarack_glibc
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(tamarack_glibc MATCHES "^glibc ([0-9]+\\.[0-9]+)")
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libc6 (>= ${CMAKE_MATCH_1})")
  else()
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libc6")
  endif()
endif()
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libtamarack-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# What a door built on the kit needs to find and link it.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
    "libncurses-dev, libtelnet-dev, libseccomp-dev, pkgconf | pkg-config")

include(CPack)
