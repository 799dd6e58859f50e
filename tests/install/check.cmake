# Run by the install tests (cmake -P): builds tests/install/consumer against the kit.
#   MODE=installed: installs the build tree BUILD_DIR into WORK/prefix and builds the consumer
#     with find_package and with pkg-config;
#   MODE=subdirectory: builds the consumer with the kit's source tree added by add_subdirectory,
#     GoogleTest and Google Benchmark out of reach.
# Both run the consumer. Inputs: MODE, WORK, SOURCE_DIR, BUILD_DIR, GENERATOR, CXX, BUILD_TYPE,
# FLAGS (compile and link flags, e.g. the sanitizers), VERSION, LIBDIR, INCLUDEDIR, DATADIR,
# DOCDIR.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)

function(expect_consumer_runs program)
  run(${program})
  if(NOT out MATCHES "consumer: Hello")
    message(FATAL_ERROR "${program} printed: ${out}")
  endif()
endfunction()

set(consumer ${SOURCE_DIR}/tests/install/consumer)
file(REMOVE_RECURSE ${WORK})
set(configure ${CMAKE_COMMAND} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE} "-DCMAKE_CXX_FLAGS=${FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}")

if(MODE STREQUAL "installed")
  set(prefix ${WORK}/prefix)
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
  foreach(f bin/marigold bin/tamarack-dropfile
            ${INCLUDEDIR}/tamarack/base/door.h ${INCLUDEDIR}/tamarack/platform/system.h
            ${INCLUDEDIR}/tamarack/platform/fake/fake_clock.h
            ${LIBDIR}/libtamarack_platform.a ${LIBDIR}/libtamarack_input.a
            ${LIBDIR}/cmake/Tamarack/TamarackConfig.cmake ${LIBDIR}/pkgconfig/tamarack.pc
            ${DATADIR}/marigold/sample/MARIGOLD.CFG ${DOCDIR}/LICENSE ${DOCDIR}/README.md
            ${DOCDIR}/docs/boards/README.md bin/marigold-setup
            ${DATADIR}/marigold/wrappers/node-stdio.sh ${DATADIR}/marigold/wrappers/node-common.sh
            ${DATADIR}/doc/libtamarack-dev/docs/kit.md
            ${DATADIR}/doc/libtamarack-dev/examples/hello/hello.cpp)
    if(NOT EXISTS ${prefix}/${f})
      message(FATAL_ERROR "not installed: ${f}")
    endif()
  endforeach()
  file(GLOB_RECURSE stray RELATIVE ${prefix} ${prefix}/${INCLUDEDIR}/*.cpp
       ${prefix}/${INCLUDEDIR}/*.txt ${prefix}/${INCLUDEDIR}/*/tests/*)
  if(stray)
    message(FATAL_ERROR "installed beside the headers: ${stray}")
  endif()

  run(${configure} -S ${consumer} -B ${WORK}/cmake-build -DCMAKE_PREFIX_PATH=${prefix}
      -DTAMARACK_EXPECTED_VERSION=${VERSION})
  run(${CMAKE_COMMAND} --build ${WORK}/cmake-build)
  expect_consumer_runs(${WORK}/cmake-build/consumer)

  # pkg-config, as a door author asks it: plain --libs links (the static libraries' own
  # dependencies are public), and so does a --static link line.
  set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
  run(pkg-config --modversion tamarack)
  string(STRIP "${out}" pc_version)
  if(NOT pc_version STREQUAL VERSION)
    message(FATAL_ERROR "tamarack.pc gives version ${pc_version}, not ${VERSION}")
  endif()
  separate_arguments(extra UNIX_COMMAND "${FLAGS}")
  foreach(how plain static)
    if(how STREQUAL "static")
      run(pkg-config --static --cflags --libs tamarack)
    else()
      run(pkg-config --cflags --libs tamarack)
    endif()
    separate_arguments(pc_flags UNIX_COMMAND "${out}")
    run(${CXX} -std=c++20 ${extra} ${consumer}/main.cpp ${pc_flags} -o ${WORK}/pc-consumer-${how})
    expect_consumer_runs(${WORK}/pc-consumer-${how})
  endforeach()
elseif(MODE STREQUAL "subdirectory")
  run(${configure} -S ${consumer} -B ${WORK}/build -DTAMARACK_SOURCE_DIR=${SOURCE_DIR}
      -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
  run(${CMAKE_COMMAND} --build ${WORK}/build --target consumer)
  expect_consumer_runs(${WORK}/build/consumer)
else()
  message(FATAL_ERROR "MODE must be installed or subdirectory")
endif()
