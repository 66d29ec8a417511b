# veskfs_run_quietly(OUT_VAR WORKDIR COMMAND...): runs COMMAND in WORKDIR and
# fails the calling script unless it exits 0 and writes nothing on standard
# error. OUT_VAR gets its standard output, "\r\n" taken as "\n".
function(veskfs_run_quietly out_var workdir)
  execute_process(COMMAND ${ARGN}
                  WORKING_DIRECTORY ${workdir}
                  RESULT_VARIABLE status
                  OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  string(REPLACE "\r\n" "\n" out "${out}")
  string(SUBSTRING "${out}" 0 4000 start)
  set(shown "${ARGN}\n--- stdout (the start) ---\n${start}\n--- stderr ---\n${err}---")
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "exit status ${status}\n${shown}")
  endif()
  if(NOT err STREQUAL "")
    message(FATAL_ERROR "wrote to standard error\n${shown}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()
