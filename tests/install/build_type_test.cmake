# Configures the project afresh, as `cmake -S . -B build` would, and checks the
# build type the cache ends with: Release when none is given, and a given one
# kept as it was.
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... [-DTOOLCHAIN_FILE=...] -P build_type_test.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var SOURCE_DIR WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "build_type_test.cmake needs -D${var}=...")
  endif()
endforeach()
set(toolchain "")
if(TOOLCHAIN_FILE)
  set(toolchain -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
endif()

foreach(case "|Release" "Debug|Debug" "RelWithDebInfo|RelWithDebInfo")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 given)
  list(GET case 1 expected)
  set(build ${WORK_DIR}/build-${expected})
  file(REMOVE_RECURSE ${build})
  set(type_arg "")
  if(given)
    set(type_arg -DCMAKE_BUILD_TYPE=${given})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G "Unix Makefiles"
                          -DVESKFS_BUILD_TESTS=OFF ${toolchain} ${type_arg}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "configure with '${given}' failed:\n${out}\n${err}")
  endif()
  file(STRINGS ${build}/CMakeCache.txt type REGEX "^CMAKE_BUILD_TYPE:")
  string(REGEX REPLACE "^CMAKE_BUILD_TYPE:[A-Z]+=" "" type "${type}")
  if(NOT type STREQUAL expected)
    message(FATAL_ERROR "given build type '${given}', the cache holds '${type}', not '${expected}'")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
