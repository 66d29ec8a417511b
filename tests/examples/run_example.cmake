# Runs one example program and checks it as its user would: exit status 0,
# nothing on standard error, and each expected line in its standard output.
#   cmake -DPROGRAM=... [-DARGS=a|b] [-DEMULATOR=wine-run|prefix] -DWORKDIR=...
#         -DEXPECT=line|line -P run_example.cmake
# Lists are '|'-separated, so that they pass through add_test as one argument.
foreach(var PROGRAM WORKDIR EXPECT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_example.cmake needs -D${var}=...")
  endif()
endforeach()
string(REPLACE "|" ";" args "${ARGS}")
string(REPLACE "|" ";" emulator "${EMULATOR}")
string(REPLACE "|" ";" expected "${EXPECT}")

execute_process(COMMAND ${emulator} ${PROGRAM} ${args}
                WORKING_DIRECTORY ${WORKDIR}
                RESULT_VARIABLE status
                OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
string(REPLACE "\r\n" "\n" out "${out}")
set(shown "${PROGRAM} ${args}\n--- stdout ---\n${out}--- stderr ---\n${err}---")
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "exit status ${status}\n${shown}")
endif()
if(NOT err STREQUAL "")
  message(FATAL_ERROR "wrote to standard error\n${shown}")
endif()
foreach(line IN LISTS expected)
  string(FIND "\n${out}" "\n${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no line '${line}' in the output\n${shown}")
  endif()
endforeach()
