# Copies src/ and breaks the layering in one way at a time; the include-graph
# check must refuse each copy, naming the include, and accept the untouched one.
# -DSOURCE=<project> -DWORK=<scratch folder>
set(cases
  "fs/zip/zip_index.h|#include \"mount/mount_table.h\"|upward: fs/zip/zip_index.h"
  "core/error.h|#include \"os/os.h\"|upward: core/error.h"
  "fs/zip/zip_bytes.h|#include \"fs/native/native_file.h\"|across backends: fs/zip/zip_bytes.h"
  "core/file_info.h|#include \"core/error.h\"\n|cycle: ")
function(check_tree tree expect_fail expected)
  execute_process(COMMAND bash ${SOURCE}/scripts/include-graph ${tree}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expect_fail)
    if(result EQUAL 0)
      message(FATAL_ERROR "a broken tree passed the check:\n${output}")
    endif()
    string(FIND "${output}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the check did not say \"${expected}\":\n${output}")
    endif()
  elseif(NOT result EQUAL 0)
    message(FATAL_ERROR "the untouched tree failed the check:\n${output}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(COPY ${SOURCE}/src DESTINATION ${WORK}/clean)
check_tree(${WORK}/clean/src FALSE "")
set(index 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  list(GET parts 2 expected)
  string(REPLACE "\\n" "\n" line "${line}")
  math(EXPR index "${index} + 1")
  file(COPY ${SOURCE}/src DESTINATION ${WORK}/case${index})
  if(expected STREQUAL "cycle: ")
    # A cycle needs both ends: error.h already includes nothing of core but
    # veskfs.h, so file_info.h -> error.h and error.h -> file_info.h make one.
    file(APPEND ${WORK}/case${index}/src/core/error.h "\n#include \"core/file_info.h\"\n")
  endif()
  file(APPEND ${WORK}/case${index}/src/${file} "\n${line}\n")
  check_tree(${WORK}/case${index}/src TRUE "${expected}")
endforeach()
file(REMOVE_RECURSE ${WORK})
