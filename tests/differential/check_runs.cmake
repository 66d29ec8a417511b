# Runs the differential driver RUNS times on seeds FIRST to FIRST + COUNT - 1
# (STEPS steps, and the driver's options in OPTIONS, '|'-separated) and checks
# that each run exits 0, writes nothing on standard error, ends every seed (a
# "SEED done" line each) and, with RUNS > 1, prints the same bytes every time.
#   cmake -DPROGRAM=... [-DEMULATOR=wine-run|prefix] -DFIRST=s -DCOUNT=n -DSTEPS=m
#         [-DOPTIONS=--flush] -DRUNS=r -P check_runs.cmake
foreach(required PROGRAM FIRST COUNT STEPS RUNS)
  if("${${required}}" STREQUAL "")
    message(FATAL_ERROR "check_runs.cmake: -D${required}= is missing")
  endif()
endforeach()
string(REPLACE "|" ";" emulator "${EMULATOR}")
string(REPLACE "|" ";" options "${OPTIONS}")
set(args --first ${FIRST} --count ${COUNT} --steps ${STEPS} ${options})
math(EXPR first "${FIRST}")
math(EXPR count "${COUNT}")

include(${CMAKE_CURRENT_LIST_DIR}/../support/run_quietly.cmake)
math(EXPR last "${first} + ${count} - 1")
set(first_out "")
foreach(run RANGE 1 ${RUNS})
  veskfs_run_quietly(out ${CMAKE_CURRENT_BINARY_DIR} ${emulator} ${PROGRAM} ${args})
  foreach(seed RANGE ${first} ${last})
    string(FIND "\n${out}" "\n${seed} done\n" found)
    if(found EQUAL -1)
      message(FATAL_ERROR "seed ${seed} did not end in run ${run} of ${PROGRAM} ${args}")
    endif()
  endforeach()
  if(run EQUAL 1)
    set(first_out "${out}")
  elseif(NOT out STREQUAL first_out)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/differential-run-1.txt "${first_out}")
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/differential-run-${run}.txt "${out}")
    message(FATAL_ERROR "run ${run} of ${PROGRAM} ${args} printed other lines than run 1: "
                        "see ${CMAKE_CURRENT_BINARY_DIR}/differential-run-*.txt")
  endif()
endforeach()
