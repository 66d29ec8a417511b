# Configures the project twice from its source directory with the toolchain
# file given relative to it, then checks that every test of the build hands its
# nested builds a toolchain file that exists.
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DTOOLCHAIN_FILE=... -P relative_toolchain_test.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var SOURCE_DIR WORK_DIR TOOLCHAIN_FILE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "relative_toolchain_test.cmake needs -D${var}=...")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(RELATIVE_PATH relative ${SOURCE_DIR} ${TOOLCHAIN_FILE})
foreach(round first second)
  run("${round} configure" COMMAND ${CMAKE_COMMAND} -S . -B ${WORK_DIR}/build -G "Unix Makefiles"
      -DCMAKE_BUILD_TYPE=Debug -DCMAKE_TOOLCHAIN_FILE=${relative}
      WORKING_DIRECTORY ${SOURCE_DIR})
endforeach()
file(STRINGS ${WORK_DIR}/build/tests/install/CTestTestfile.cmake lines REGEX "TOOLCHAIN_FILE=")
if(NOT lines)
  message(FATAL_ERROR "no test of the build is given a toolchain file")
endif()
foreach(line IN LISTS lines)
  string(REGEX MATCHALL "TOOLCHAIN_FILE=[^\"]*" given "${line}")
  foreach(one IN LISTS given)
    string(REPLACE "TOOLCHAIN_FILE=" "" path "${one}")
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "a test is given the toolchain file '${path}', which is not there")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
