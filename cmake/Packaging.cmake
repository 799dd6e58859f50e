# Debian packages by CPack (scripts/build-deb.sh): `marigold` (component runtime: the programs,
# the sample door folder, the node wrappers, the docs), its debug symbols `marigold-dbgsym`,
# and `libtamarack-dev` (component dev: the kit's headers, static libraries, CMake package,
# tamarack.pc, reference, examples and tamarack(3)). The maintainer is TAMARACK_MAINTAINER.
set(CPACK_PACKAGE_NAME marigold)
set(CPACK_PACKAGE_VENDOR "the Marigold! and Tamarack authors")
set(CPACK_PACKAGE_CONTACT "${TAMARACK_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_COMPONENTS_ALL runtime dev)
if(TAMARACK_DEBIAN)
  list(APPEND CPACK_COMPONENTS_ALL dbgsym)
endif()
# Each package has a synopsis of its own, the first line of its description, so none is put
# before it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION [[BBS door that asks callers to give something back to the board
Marigold! is a door for bulletin board systems on Linux: the board starts it
while a caller is on line. It counts each caller's visits and, on the
schedule the sysop chooses, shows a full-screen ANSI screen with the caller's
name and count, then returns the caller to the board and writes the board's
drop file back.

It reads eleven drop-file formats (DOOR32.SYS, DOOR.SYS, PCBOARD.SYS and
others), takes the caller on standard I/O, an inherited socket, telnet or a
connection back to the board, and mirrors the call on the sysop's terminal
with a status bar and hot keys.

The package also holds marigold-setup, which makes a door directory for a
board user in one command; tamarack-dropfile, which shows what the door
understands from a board's drop file; and a page per board.]])
set(CPACK_DEBIAN_DEV_DESCRIPTION [[C++ kit for writing BBS doors (development files)
Tamarack is the door kit Marigold! is written with. It reads a board's drop
file in eleven formats and writes it back, talks to the caller in ANSI over a
terminal, a pipe, an inherited socket, telnet or a connection back to the
board, mirrors the call on the sysop's screen with a status bar and hot keys,
and watches the carrier and the time limits.

This package holds the headers, the static libraries, the CMake package
(find_package(Tamarack)) and the pkg-config file (tamarack.pc), the kit's
reference, three example doors and the tamarack(3) manual page.]])
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "${CPACK_DEBIAN_RUNTIME_DESCRIPTION}")
set(CPACK_COMPONENT_DEV_DESCRIPTION "${CPACK_DEBIAN_DEV_DESCRIPTION}")

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAMARACK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME marigold)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION comm)
# The programs' debug symbols (TAMARACK_DEBIAN strips the programs in marigold).
set(CPACK_DEBIAN_DBGSYM_PACKAGE_NAME marigold-dbgsym)
set(CPACK_DEBIAN_DBGSYM_PACKAGE_SECTION debug)
set(CPACK_DEBIAN_DBGSYM_PACKAGE_DEPENDS "marigold (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DBGSYM_DESCRIPTION [[debug symbols for marigold
The debug information of the programs marigold and tamarack-dropfile, found
by their build ID under /usr/lib/debug.]])
set(CPACK_COMPONENT_DBGSYM_DESCRIPTION "${CPACK_DEBIAN_DBGSYM_DESCRIPTION}")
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
# The monitor windows the node wrappers look for are tmux sessions.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SUGGESTS "tmux")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libtamarack-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# What a door built on the kit needs to find and link it: ncursesw, libtelnet and libseccomp
# (zlib for a static link, which libtelnet.a needs and libtelnet-dev does not bring), {fmt}'s
# headers (header-only), and pkg-config.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
    "libncurses-dev, libtelnet-dev, libseccomp-dev, libfmt-dev, zlib1g-dev, pkgconf | pkg-config")

include(CPack)
