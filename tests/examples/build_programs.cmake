# Run by the programs' setup test (cmake -P): Marigold! (app/) and the drop-file checker
# (tools/tamarack-dropfile/) copied alone out of the source tree, so that nothing but the
# installed kit and their own files is there to include, and built against the kit the examples'
# setup installed into PREFIX, as a second door would be built; then each is run once. Inputs:
# WORK, SOURCE_DIR, PREFIX, GENERATOR, CXX, BUILD_TYPE, FLAGS (compile and link flags, e.g. the
# sanitizers).
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../install/run.cmake)

file(REMOVE_RECURSE ${WORK})
file(COPY ${SOURCE_DIR}/app DESTINATION ${WORK}/src)
file(COPY ${SOURCE_DIR}/tools/tamarack-dropfile DESTINATION ${WORK}/src/tools)
foreach(dir app tools/tamarack-dropfile)
  run(${CMAKE_COMMAND} -G ${GENERATOR} -S ${WORK}/src/${dir} -B ${WORK}/build/${dir}
      -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=${BUILD_TYPE} "-DCMAKE_CXX_FLAGS=${FLAGS}"
      "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}" -DCMAKE_PREFIX_PATH=${PREFIX} -Wdev -Werror=dev)
  run(${CMAKE_COMMAND} --build ${WORK}/build/${dir})
endforeach()

run(${WORK}/build/app/marigold --version)
if(NOT out MATCHES "^marigold 1.10 \\(Tamarack door kit [0-9.]+\\)")
  message(FATAL_ERROR "marigold --version printed: ${out}")
endif()
# The checker reads a drop file as the door's start-up does.
file(COPY ${SOURCE_DIR}/tests/dropfiles/fixtures/text/DOOR.SYS DESTINATION ${WORK}/door)
file(WRITE ${WORK}/door/DOOR.CFG "DOOR.SYS\r\nThe Board\r\nPat\r\nSysop\r\n")
execute_process(COMMAND ${WORK}/build/tools/tamarack-dropfile/tamarack-dropfile show DOOR.CFG
                WORKING_DIRECTORY ${WORK}/door RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^ok: DOOR.SYS, caller ")
  message(FATAL_ERROR "tamarack-dropfile show (${rc}) printed: ${out}${err}")
endif()
