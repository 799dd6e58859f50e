# TAMARACK_STATIC_PROGRAMS: the two programs (marigold, tamarack-dropfile) linked statically,
# with unused code and data left out (-ffunction-sections -fdata-sections, --gc-sections), so a
# run loads no shared library (ncursesw, tinfo, libtelnet, zlib, libseccomp, libstdc++) that it
# may never use: the dynamic loader's work and pages are gone. The kit's libraries, the installed package
# and every other program (tests, benchmarks, examples) link as before.
#
# It is on unless it cannot work: not with TAMARACK_SANITIZE or TAMARACK_FUZZ (the sanitizers'
# runtimes are shared libraries), and not when this machine cannot link statically (the static
# archives missing, a compiler or linker flag that refuses -static): then the programs link
# dynamically and a status message says why. Included by the top CMakeLists.txt after
# pkg_check_modules and find_package(Threads), before the folders.
#
# How, the first of these whose test program links and runs here (peak RSS of a door run):
# 1. a static PIE with packed relative relocations (RELR), by lld, its functions in the order of
#    cmake/static-programs.order: 1.3 MB. The kernel maps code 64 KiB at a time around each page
#    touched, so the 700-odd functions a run executes, scattered over 1.8 MB, make nearly all of
#    it resident; gathered at the front, a third of it;
# 2. the same by GNU ld, without the order: 2.1 MB;
# 3. a static PIE: 2.2 MB (its relocations a 94 KiB table read at start-up, not a 1 KiB bitmap);
# 4. a static program that is not position-independent: 2.1 MB, and it starts from crtbeginT.o,
#    which registers the unwind tables with libgcc, so the first throw (every door ending throws
#    DoorEnd) sorts all of them: 1.3 ms more processor time.
# A PIE is loaded at a random address, as every other Debian program is.
#
# Static glibc may load NSS modules at run time for name lookups (getaddrinfo of a host that is
# not a number or localhost, platform/serial/connect_line.cpp), and GNU ld warns of it. That is a
# linker warning: TAMARACK_WERROR is about the compiler, and the checks link with the user's own
# flags, so a build whose flags make it fatal (-Wl,--fatal-warnings) links the programs by lld,
# which does not warn, or else dynamically.
option(TAMARACK_STATIC_PROGRAMS
       "Link marigold and tamarack-dropfile statically (falls back to dynamic when it cannot)" ON)

# What pkg-config's static link line leaves out: libtelnet.a calls zlib (MCCP compression), but
# Debian's libtelnet.pc has no Libs.private.
set(tamarack_static_extra_LIBTELNET z)

# tamarack_static_libraries(PREFIX OUT MISSING): the static archives of a pkg_check_modules
# PREFIX, from its --static link line (-L directories, -l names, other flags kept as they are).
function(tamarack_static_libraries prefix out missing)
  set(dirs ${${prefix}_STATIC_LIBRARY_DIRS})
  set(libs)
  set(absent)
  set(names)
  foreach(flag IN LISTS ${prefix}_STATIC_LDFLAGS)
    if(flag MATCHES "^-L(.+)")
      list(APPEND dirs ${CMAKE_MATCH_1})
    elseif(flag MATCHES "^-l(.+)")
      list(APPEND names ${CMAKE_MATCH_1})
    else()
      list(APPEND libs ${flag})
    endif()
  endforeach()
  list(APPEND names ${tamarack_static_extra_${prefix}})
  foreach(name IN LISTS names)
    string(MAKE_C_IDENTIFIER "TAMARACK_STATIC_LIB_${name}" var)
    find_library(${var} NAMES lib${name}.a HINTS ${dirs}
                 DOC "Static archive of ${name} for TAMARACK_STATIC_PROGRAMS")
    mark_as_advanced(${var})
    if(${var})
      list(APPEND libs ${${var}})
    else()
      list(APPEND absent lib${name}.a)
    endif()
  endforeach()
  set(${out} ${libs} PARENT_SCOPE)
  set(${missing} ${absent} PARENT_SCOPE)
endfunction()

# A program that calls into each library and throws, as the programs do.
set(tamarack_static_probe [[
  #include <curses.h>
  #include <libtelnet.h>
  #include <netdb.h>
  #include <seccomp.h>
  #include <stdexcept>
  #include <string>
  #include <thread>
  int main(int argc, char** argv) {
    std::string s(argv[0]);
    if (argc > 99) {
      initscr();
      telnet_init(nullptr, nullptr, 0, nullptr);
      addrinfo* found = nullptr;
      getaddrinfo(argv[1], argv[2], nullptr, &found);
      std::thread([] {}).join();
      seccomp_release(seccomp_init(SCMP_ACT_ALLOW));
      return tigetnum(const_cast<char*>("cols"));
    }
    try {
      throw std::runtime_error(s);
    } catch (const std::exception& e) {
      return e.what() == s ? 0 : 1;
    }
  }]])

# tamarack_static_try(VAR RUN OPTIONS...): VAR is true when the probe links statically with the
# link OPTIONS (and, when RUN, runs). The result is kept per set of inputs, so installing an
# archive or changing a flag checks again.
function(tamarack_static_try var run)
  include(CheckCXXSourceCompiles)
  include(CheckCXXSourceRuns)
  include(CMakePushCheckState)
  cmake_push_check_state(RESET)
  set(CMAKE_REQUIRED_QUIET ON)
  string(REPLACE ";" " " CMAKE_REQUIRED_FLAGS "${tamarack_static_compile_options}")
  set(CMAKE_REQUIRED_LINK_OPTIONS ${ARGN})
  set(CMAKE_REQUIRED_LIBRARIES ${tamarack_static_ncursesw} ${tamarack_static_telnet}
      ${tamarack_static_seccomp} Threads::Threads)
  set(CMAKE_REQUIRED_INCLUDES ${NCURSESW_STATIC_INCLUDE_DIRS} ${LIBTELNET_STATIC_INCLUDE_DIRS}
      ${LIBSECCOMP_STATIC_INCLUDE_DIRS})
  set(CMAKE_REQUIRED_DEFINITIONS ${NCURSESW_STATIC_CFLAGS_OTHER})
  string(MD5 key "${run};${CMAKE_CXX_COMPILER};${CMAKE_CXX_FLAGS};${CMAKE_EXE_LINKER_FLAGS};${ARGN};${CMAKE_REQUIRED_LIBRARIES}")
  string(SUBSTRING "${key}" 0 12 key)
  if(run AND NOT CMAKE_CROSSCOMPILING)
    check_cxx_source_runs("${tamarack_static_probe}" TAMARACK_STATIC_RUNS_${key})
    set(ok ${TAMARACK_STATIC_RUNS_${key}})
  else()
    check_cxx_source_compiles("${tamarack_static_probe}" TAMARACK_STATIC_LINKS_${key})
    set(ok ${TAMARACK_STATIC_LINKS_${key}})
  endif()
  cmake_pop_check_state()
  set(${var} ${ok} PARENT_SCOPE)
endfunction()

set(tamarack_static_compile_options -ffunction-sections -fdata-sections)

# tamarack_static_decide(): whether and how the programs link statically. Sets
# TAMARACK_STATIC_PROGRAMS_LINKED, the link options, the order file in use and the archives.
function(tamarack_static_decide)
  set(TAMARACK_STATIC_PROGRAMS_LINKED OFF PARENT_SCOPE)
  set(tamarack_static_order "" PARENT_SCOPE)
  if(NOT TAMARACK_STATIC_PROGRAMS)
    return()
  endif()
  set(why "")
  if(TAMARACK_SANITIZE OR TAMARACK_FUZZ)
    set(why "the sanitizers are on (their runtimes are shared libraries)")
  elseif(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    set(why "only GCC and Clang on Linux are known to link them")
  else()
    tamarack_static_libraries(NCURSESW tamarack_static_ncursesw ncursesw_missing)
    tamarack_static_libraries(LIBTELNET tamarack_static_telnet telnet_missing)
    tamarack_static_libraries(LIBSECCOMP tamarack_static_seccomp seccomp_missing)
    set(missing ${ncursesw_missing} ${telnet_missing} ${seccomp_missing})
    if(missing)
      list(JOIN missing ", " missing)
      set(why "no static archive ${missing} (on Debian: libncurses-dev, libtelnet-dev, zlib1g-dev, libseccomp-dev)")
    endif()
  endif()
  if(why)
    message(STATUS "TAMARACK_STATIC_PROGRAMS: linking the programs dynamically: ${why}")
    return()
  endif()

  set(order ${PROJECT_SOURCE_DIR}/cmake/static-programs.order)
  include(CheckLinkerFlag)
  include(CMakePushCheckState)
  cmake_push_check_state(RESET)
  set(CMAKE_REQUIRED_QUIET ON)
  check_linker_flag(CXX "-fuse-ld=lld" TAMARACK_HAVE_LLD)
  cmake_pop_check_state()
  # Each attempt's options joined with "|", as one element of the list of attempts.
  set(pie "-static-pie|-Wl,--gc-sections")
  set(attempts "")
  # Packed relocations only where the test program runs: a glibc older than 2.36 links them but
  # does not apply them.
  if(TAMARACK_HAVE_LLD AND EXISTS ${order} AND NOT CMAKE_CROSSCOMPILING)
    list(APPEND attempts "${pie}|-fuse-ld=lld|-Wl,--pack-dyn-relocs=relr|-Wl,--symbol-ordering-file=${order}|-Wl,--no-warn-symbol-ordering")
  endif()
  if(NOT CMAKE_CROSSCOMPILING)
    list(APPEND attempts "${pie}|-Wl,-z,pack-relative-relocs")
  endif()
  list(APPEND attempts "${pie}" "-static|-Wl,--gc-sections")
  foreach(attempt IN LISTS attempts)
    string(REPLACE "|" ";" options "${attempt}")
    tamarack_static_try(ok ON ${options})
    if(ok)
      if(options MATCHES "-static-pie")
        set(how "as static PIEs")
      else()
        set(how "statically (not position-independent)")
      endif()
      if(options MATCHES "symbol-ordering")
        string(APPEND how ", by lld with the functions ordered")
        set(tamarack_static_order ${order} PARENT_SCOPE)
      endif()
      message(STATUS "TAMARACK_STATIC_PROGRAMS: linking marigold and tamarack-dropfile ${how}")
      set(TAMARACK_STATIC_PROGRAMS_LINKED ON PARENT_SCOPE)
      set(tamarack_static_link_options ${options} PARENT_SCOPE)
      set(tamarack_static_ncursesw ${tamarack_static_ncursesw} PARENT_SCOPE)
      set(tamarack_static_telnet ${tamarack_static_telnet} PARENT_SCOPE)
      set(tamarack_static_seccomp ${tamarack_static_seccomp} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(STATUS "TAMARACK_STATIC_PROGRAMS: linking the programs dynamically: a static test "
                 "program does not link here (libc.a and libstdc++.a are in libc6-dev and "
                 "libstdc++-12-dev; or the flags refuse -static: CMakeFiles/CMakeError.log says)")
endfunction()

# tamarack_static_imported(PREFIX ARCHIVES...): the pkg-config target PkgConfig::PREFIX links
# the shared libraries; a program marked TAMARACK_STATIC_PROGRAM gets ARCHIVES through it
# instead, every other target what it got before. The installed package names these targets
# only, so it is untouched.
function(tamarack_static_imported prefix)
  get_target_property(done PkgConfig::${prefix} TAMARACK_STATIC_VARIANT)
  if(done)
    return()
  endif()
  get_target_property(shared PkgConfig::${prefix} INTERFACE_LINK_LIBRARIES)
  if(NOT shared)
    set(shared "")
  endif()
  set(static ${ARGN})
  set(is_static "$<BOOL:$<TARGET_PROPERTY:TAMARACK_STATIC_PROGRAM>>")
  list(TRANSFORM shared REPLACE "^(.+)$" "$<$<NOT:${is_static}>:\\1>")
  list(TRANSFORM static REPLACE "^(.+)$" "$<${is_static}:\\1>")
  set_target_properties(PkgConfig::${prefix} PROPERTIES
                        INTERFACE_LINK_LIBRARIES "${shared};${static}" TAMARACK_STATIC_VARIANT ON)
endfunction()

tamarack_static_decide()
if(TAMARACK_STATIC_PROGRAMS_LINKED)
  # Every object of the tree in sections of its own, so --gc-sections can drop what a program
  # does not call and lld can place what it does (the kit's archives too: a door author's own
  # link may do the same).
  add_compile_options(${tamarack_static_compile_options})
  tamarack_static_imported(NCURSESW ${tamarack_static_ncursesw})
  tamarack_static_imported(LIBTELNET ${tamarack_static_telnet})
  tamarack_static_imported(LIBSECCOMP ${tamarack_static_seccomp})
endif()

# tamarack_static_program(TARGET): links the program TARGET statically when
# TAMARACK_STATIC_PROGRAMS is in force; otherwise it links as any other program.
function(tamarack_static_program target)
  if(NOT TAMARACK_STATIC_PROGRAMS_LINKED)
    return()
  endif()
  set_property(TARGET ${target} PROPERTY TAMARACK_STATIC_PROGRAM ON)
  target_link_options(${target} PRIVATE ${tamarack_static_link_options})
  if(tamarack_static_order)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${tamarack_static_order})
  endif()
endfunction()
