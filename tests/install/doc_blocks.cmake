# Run by the docs test (cmake -P): the C++ blocks of DOCS (docs/kit.md, README.md) built
# against the kit installed from BUILD_DIR into WORK/prefix, as a door author would build them.
# The line before a block may say what it is, in an HTML comment (docs/kit.md explains them):
#   (nothing)                      a whole source file; one with a main is a program of its own
#   <!-- code: body of HEAD -->    compiled as the body of the function HEAD, with every
#                                  installed kit header and the common standard ones included
#   <!-- code: from HEADER -->     declarations shown from an installed header: each one must be
#                                  in HEADER as written, comments and spacing aside
#   <!-- code: file NAME -->       the file NAME (of any language) of one small door project,
#                                  built with its CMakeLists.txt, whose tests are then run
#   <!-- code: not compiled, WHY -->
# Every path tamarack/....h a doc names must be an installed header. Each block is a translation
# unit of its own, all built in one CMake project; errors name the doc's own lines. Inputs:
# WORK, SOURCE_DIR, BUILD_DIR, DOCS, GENERATOR, CXX, CTEST, BUILD_TYPE, FLAGS (compile and link
# flags, e.g. the sanitizers), INCLUDEDIR.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)

file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
set(src ${WORK}/src)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# Headers and standard library names a fragment may use without an include of its own: every
# installed header meant to be included (a list included by another has no #pragma once).
file(GLOB_RECURSE installed RELATIVE ${prefix}/${INCLUDEDIR} ${prefix}/${INCLUDEDIR}/tamarack/*.h)
list(SORT installed)
set(fragment_includes "")
foreach(h ${installed} array cerrno cstdint filesystem fstream functional iostream span string
          string_view system_error vector)
  if(h MATCHES "\\.h$")
    file(STRINGS ${prefix}/${INCLUDEDIR}/${h} once REGEX "^#pragma once")
    if(NOT once)
      continue()
    endif()
  endif()
  string(APPEND fragment_includes "#include <${h}>\n")
endforeach()

# Declarations as compared: no comments, no spacing that C++ ignores, brackets kept out of
# CMake's list syntax.
function(normalize text out)
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
  string(REGEX REPLACE " *([(){},;&*<>=:|]) *" "\\1" text "${text}")
  string(REPLACE "[" "<lb>" text "${text}")
  string(REPLACE "]" "<rb>" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(failures "")
set(fragments "")
set(programs "")
set(door_files "")
set(counted 0)
set(skipped 0)
foreach(doc ${DOCS})
  file(READ ${SOURCE_DIR}/${doc} text)
  string(REGEX MATCHALL "tamarack/[A-Za-z0-9_/]+\\.h" named "${text}")
  list(REMOVE_DUPLICATES named)
  foreach(h ${named})
    if(NOT EXISTS ${prefix}/${INCLUDEDIR}/${h})
      string(APPEND failures "${doc}: names ${h}, which is not installed\n")
    endif()
  endforeach()

  set(rest "\n${text}")
  set(line 0)  # the line of `rest`'s first character, counted from 1 (the "\n" added is 0)
  while(TRUE)
    string(FIND "${rest}" "\n```" at)
    if(at EQUAL -1)
      break()
    endif()
    string(SUBSTRING "${rest}" 0 ${at} before)
    string(FIND "${before}" "\n" start REVERSE)
    math(EXPR start "${start} + 1")
    string(SUBSTRING "${before}" ${start} -1 previous)
    string(REGEX MATCHALL "\n" breaks "${before}\n")
    list(LENGTH breaks n)
    math(EXPR fence_line "${line} + ${n}")
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${rest}" ${at} -1 rest)
    string(FIND "${rest}" "\n" eol)
    string(SUBSTRING "${rest}" 0 ${eol} fence)
    math(EXPR eol "${eol} + 1")
    string(SUBSTRING "${rest}" ${eol} -1 rest)
    string(FIND "${rest}" "\n```" end)
    if(end EQUAL -1)
      string(APPEND failures "${doc}:${fence_line}: a block that never ends\n")
      break()
    endif()
    string(SUBSTRING "${rest}" 0 ${end} body)
    string(APPEND body "\n")
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${rest}" ${end} -1 rest)
    string(REGEX MATCHALL "\n" breaks "${body}")
    list(LENGTH breaks n)
    math(EXPR line "${fence_line} + ${n} + 1")  # rest starts on the closing fence's line
    math(EXPR first "${fence_line} + 1")
    set(where "${doc}:${fence_line}")
    set(origin "#line ${first} \"${doc}\"\n")

    set(kind "")
    if(previous MATCHES "^<!-- code: (.*) -->$")
      set(kind "${CMAKE_MATCH_1}")
    endif()
    if(NOT fence STREQUAL "```cpp" AND NOT kind MATCHES "^file ")
      continue()
    endif()
    math(EXPR counted "${counted} + 1")
    string(MAKE_C_IDENTIFIER "${doc}_${fence_line}" id)
    if(kind MATCHES "^not compiled, ")
      math(EXPR skipped "${skipped} + 1")
    elseif(kind MATCHES "^body of (.*)$")
      file(WRITE ${src}/${id}.cpp "${fragment_includes}namespace ${id} {\n${CMAKE_MATCH_1} {\n"
                                  "${origin}${body}}\n}\n")
      list(APPEND fragments ${id}.cpp)
    elseif(kind MATCHES "^from (.*)$")
      set(name "${CMAKE_MATCH_1}")
      set(header ${prefix}/${INCLUDEDIR}/${name})
      if(NOT EXISTS ${header})
        string(APPEND failures "${where}: shown from ${name}, which is not installed\n")
        continue()
      endif()
      file(READ ${header} declared)
      normalize("${declared}" declared)
      normalize("${body}" shown)
      string(REGEX REPLACE "[{}]" ";" pieces "${shown}")
      foreach(piece IN LISTS pieces)
        string(FIND "${declared}" "${piece}" found)
        if(NOT piece STREQUAL "" AND found EQUAL -1)
          string(REPLACE "<lb>" "[" piece "${piece}")
          string(REPLACE "<rb>" "]" piece "${piece}")
          string(APPEND failures "${where}: not in ${name}: ${piece}\n")
        endif()
      endforeach()
    elseif(kind MATCHES "^file (.*)$")
      set(name "${CMAKE_MATCH_1}")
      if(name MATCHES "\\.(cpp|h)$")
        set(body "${origin}${body}")
      endif()
      file(WRITE ${src}/door/${name} "${body}")
      list(APPEND door_files ${name})
    elseif(kind STREQUAL "")
      file(WRITE ${src}/${id}.cpp "${origin}${body}")
      if(body MATCHES "(^|\n)int main\\(")
        list(APPEND programs ${id})
      else()
        list(APPEND fragments ${id}.cpp)
      endif()
    else()
      string(APPEND failures "${where}: a code comment of no known kind: ${kind}\n")
    endif()
  endwhile()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()

list(JOIN fragments " " fragment_sources)
# One project for all of them; the door project is a part of it, so its tests are its tests.
file(WRITE ${src}/fragments.cpp "int main() { return 0; }  // the fragments are only linked\n")
string(CONCAT project
       "cmake_minimum_required(VERSION 3.25)\nproject(TamarackDocBlocks LANGUAGES CXX)\n"
       "find_package(Tamarack CONFIG REQUIRED)\nfind_package(GTest)\n"
       "if(NOT GTest_FOUND)\n  message(FATAL_ERROR \"doc blocks skipped: GoogleTest is not "
       "installed (libgtest-dev)\")\nendif()\nenable_testing()\n"
       "add_executable(fragments fragments.cpp ${fragment_sources})\n"
       "target_link_libraries(fragments PRIVATE Tamarack::tamarack Tamarack::tamarack_fakes)\n")
foreach(p ${programs})
  string(APPEND project "add_executable(${p} ${p}.cpp)\n"
                        "target_link_libraries(${p} PRIVATE Tamarack::tamarack)\n")
endforeach()
if(door_files)
  if(NOT "CMakeLists.txt" IN_LIST door_files)
    message(FATAL_ERROR "the door project's blocks (${door_files}) have no CMakeLists.txt")
  endif()
  string(APPEND project "add_subdirectory(door)\n")
endif()
file(WRITE ${src}/CMakeLists.txt "${project}")

execute_process(COMMAND ${CMAKE_COMMAND} -G ${GENERATOR} -S ${src} -B ${WORK}/build
                        -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
                        "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Werror ${FLAGS}"
                        "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}" -DCMAKE_PREFIX_PATH=${prefix}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  if(out MATCHES "doc blocks skipped: [^\n]*")
    message("${CMAKE_MATCH_0}")
    return()
  endif()
  message(FATAL_ERROR "configuring the doc blocks failed:\n${out}")
endif()
set(keep_going "")
if(GENERATOR STREQUAL "Ninja")
  set(keep_going -- -k 0)  # every block's errors at once
endif()
run(${CMAKE_COMMAND} --build ${WORK}/build ${keep_going})
run(${CTEST} --test-dir ${WORK}/build --output-on-failure --timeout 60)
list(LENGTH door_files n_files)
list(LENGTH programs n_programs)
message("${counted} blocks: ${n_programs} programs, ${n_files} files of a door project, "
        "${skipped} not compiled, the rest fragments and declarations; all agree with the kit")
