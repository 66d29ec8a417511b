# Writes the archive fixtures with the zip tool, at build time, so that every
# build (the Windows ones under Wine too) reads the same archives:
#   OUT/tree/...        the files, as the tests expect to read them back
#   OUT/fixture.zip     zip -r of the tree; *.bin entries stored, the rest deflated
#   OUT/streamed.zip    the same tree written to a pipe, without directory entries:
#                       every entry has a data descriptor, every directory is implied
# Run as: cmake -DZIP=zip -DOUT=dir -P make_zip_fixture.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT ZIP OR NOT OUT)
  message(FATAL_ERROR "usage: cmake -DZIP=zip -DOUT=dir -P make_zip_fixture.cmake")
endif()
file(REMOVE_RECURSE ${OUT})
set(tree ${OUT}/tree)
file(MAKE_DIRECTORY ${tree}/data/deep/nested ${tree}/names ${tree}/big)
file(WRITE ${tree}/readme.txt "An archive made by the zip tool.\n")
file(WRITE ${tree}/empty.txt "")
string(RANDOM LENGTH 3000 ALPHABET "0123456789abcdef" RANDOM_SEED 7 raw)
file(WRITE ${tree}/data/raw.bin "${raw}")
string(REPEAT "nested leaf text\n" 40 leaf)
file(WRITE ${tree}/data/deep/nested/leaf.txt "${leaf}")
file(WRITE "${tree}/names/ünï.txt" "non-ASCII name\n")
# 5 MiB that deflates, with no period a wrong position could hide behind.
string(RANDOM LENGTH 5242880 ALPHABET "abcdefghij \n" RANDOM_SEED 15 big)
file(WRITE ${tree}/big/five.txt "${big}")

execute_process(COMMAND ${ZIP} -q -r -X -n .bin ../fixture.zip .
                WORKING_DIRECTORY ${tree} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "zip failed: ${result}")
endif()
# Through a pipe zip cannot go back to a header: every entry gets a data
# descriptor. -D: no entries for directories, which the paths then imply.
execute_process(COMMAND ${ZIP} -q -r -X -D -n .bin - . COMMAND cat
                WORKING_DIRECTORY ${tree} OUTPUT_FILE ${OUT}/streamed.zip RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "zip to a pipe failed: ${result}")
endif()
