# Run by the examples' setup test (cmake -P): installs the build tree BUILD_DIR into
# WORK/prefix, builds examples/ against it out of tree into WORK/build with find_package, and
# the hello door once more with pkg-config, as an author would by hand. The runner then starts
# the programs in WORK/build. Inputs: WORK, SOURCE_DIR, BUILD_DIR, GENERATOR, CXX, BUILD_TYPE,
# FLAGS (compile and link flags, e.g. the sanitizers), LIBDIR.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../install/run.cmake)

file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

run(${CMAKE_COMMAND} -G ${GENERATOR} -S ${SOURCE_DIR}/examples -B ${WORK}/build
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=${BUILD_TYPE} "-DCMAKE_CXX_FLAGS=${FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}" -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK}/build)
foreach(f hello questionnaire bulletin guess BULLET1.TXT BULLET2.TXT BULLET3.TXT)
  if(NOT EXISTS ${WORK}/build/${f})
    message(FATAL_ERROR "the examples' build made no ${f}")
  endif()
endforeach()

# pkg-config: the libraries are static, so --static brings ncursesw and libtelnet.
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
run(pkg-config --static --cflags --libs tamarack)
separate_arguments(pc_flags UNIX_COMMAND "${out}")
separate_arguments(extra UNIX_COMMAND "${FLAGS}")
run(${CXX} -std=c++20 ${extra} ${SOURCE_DIR}/examples/hello/hello.cpp ${pc_flags}
    -o ${WORK}/hello-pkg-config)
run(${WORK}/hello-pkg-config --version)
if(NOT out MATCHES "^hello 1.0 \\(Tamarack door kit [0-9.]+\\)")
  message(FATAL_ERROR "hello --version printed: ${out}")
endif()
