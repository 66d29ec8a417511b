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

include(${CMAKE_CURRENT_LIST_DIR}/../support/run_quietly.cmake)
veskfs_run_quietly(out ${WORKDIR} ${emulator} ${PROGRAM} ${args})
set(shown "${PROGRAM} ${args}\n--- stdout ---\n${out}---")
foreach(line IN LISTS expected)
  string(FIND "\n${out}" "\n${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no line '${line}' in the output\n${shown}")
  endif()
endforeach()
