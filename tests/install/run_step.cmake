# The step runner of the install and package tests (cmake -P scripts); WORK_DIR
# is the default working directory.
# run(NAME COMMAND...): runs a step, and stops the test with its output when it
# fails. OUT_VAR receives standard output.
function(run step)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "WORKING_DIRECTORY;OUT_VAR" "COMMAND")
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY ${WORK_DIR})
  endif()
  execute_process(COMMAND ${arg_COMMAND}
                  WORKING_DIRECTORY ${arg_WORKING_DIRECTORY}
                  RESULT_VARIABLE status
                  OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT status STREQUAL "0")
    string(REPLACE ";" " " shown "${arg_COMMAND}")
    message(FATAL_ERROR "${step} failed (${status}): ${shown}\n${out}\n${err}")
  endif()
  if(arg_OUT_VAR)
    set(${arg_OUT_VAR} "${out}" PARENT_SCOPE)
  endif()
endfunction()

# build_with_package(STEP SOURCE BUILD PACKAGE_DIR CONFIGURE_ARGS...): configures
# the CMake project SOURCE in BUILD, checks that find_package(veskfs) took the
# package in PACKAGE_DIR and nowhere else, and builds it.
function(build_with_package step source build package_dir)
  run("configure ${step}" COMMAND ${CMAKE_COMMAND} -S ${source} -B ${build} ${ARGN})
  file(STRINGS ${build}/CMakeCache.txt found_dir REGEX "^veskfs_DIR:")
  string(REGEX REPLACE "^veskfs_DIR:[A-Z]+=" "" found_dir "${found_dir}")
  if(NOT found_dir STREQUAL "${package_dir}")
    message(FATAL_ERROR "${step}: the package came from elsewhere: ${found_dir}")
  endif()
  run("build ${step}" COMMAND ${CMAKE_COMMAND} --build ${build})
endfunction()
