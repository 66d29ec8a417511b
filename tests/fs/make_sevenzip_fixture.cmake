# Writes the 7z fixtures with 7zz at build time, so that every build (the
# Windows ones under Wine too) reads the same archives:
#   OUT/tree/...         the files, as the tests expect to read them back
#   OUT/lzma2.7z         the default: LZMA2, one solid block, a packed header
#   OUT/lzma.7z          LZMA, solid
#   OUT/nonsolid.7z      LZMA2, a folder for each file
#   OUT/plain-header.7z  LZMA, the header not packed
#   OUT/copy.7z          stored (the Copy method)
#   OUT/lzma.zip         a zip whose entries are LZMA (method 14)
#   OUT/bcj.7z, OUT/encrypted.7z, OUT/encrypted-header.7z: forms not read
#   OUT/huge.7z          one 72 MiB file, a folder larger than the cache holds
# Run as: cmake -DSEVENZIP=7zz -DOUT=dir -P make_sevenzip_fixture.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SEVENZIP OR NOT OUT)
  message(FATAL_ERROR "usage: cmake -DSEVENZIP=7zz -DOUT=dir -P make_sevenzip_fixture.cmake")
endif()
file(REMOVE_RECURSE ${OUT})
set(tree ${OUT}/tree)
file(MAKE_DIRECTORY ${tree}/data/deep/nested ${tree}/names ${tree}/empty-dir)
file(WRITE ${tree}/readme.txt "An archive made by 7zz.\n")
file(WRITE ${tree}/empty.txt "")
string(RANDOM LENGTH 3000 ALPHABET "0123456789abcdef" RANDOM_SEED 7 raw)
file(WRITE ${tree}/data/raw.bin "${raw}")
string(REPEAT "nested leaf text\n" 40 leaf)
file(WRITE ${tree}/data/deep/nested/leaf.txt "${leaf}")
file(WRITE "${tree}/names/ünï.txt" "non-ASCII name\n")
# 3 MiB that compresses, with no period a wrong position could hide behind.
string(RANDOM LENGTH 3145728 ALPHABET "abcdefghij \n" RANDOM_SEED 15 big)
file(WRITE ${tree}/data/big.txt "${big}")

function(run_7zz archive)
  execute_process(COMMAND ${SEVENZIP} a -bd -bso0 -bsp0 ${ARGN} ${OUT}/${archive} .
                  WORKING_DIRECTORY ${tree} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "7zz failed on ${archive}: ${result}")
  endif()
endfunction()
run_7zz(lzma2.7z)
run_7zz(lzma.7z -m0=LZMA)
run_7zz(nonsolid.7z -ms=off)
run_7zz(plain-header.7z -m0=LZMA -mhc=off)
run_7zz(copy.7z -m0=Copy)
run_7zz(lzma.zip -tzip -mm=LZMA)
run_7zz(bcj.7z -mf=BCJ -m0=BCJ -m1=LZMA2)
run_7zz(encrypted.7z -pveskfs)
run_7zz(encrypted-header.7z -pveskfs -mhe=on)

# A folder past the solid-block cache's bound (64 MiB): read through a
# decoder of the entry's own. Its bytes are a pattern the test makes again.
set(huge ${OUT}/huge)
file(MAKE_DIRECTORY ${huge})
string(REPEAT "0123456789abcdef" 65536 mebibyte)
string(REPEAT "${mebibyte}" 8 eight)
file(WRITE ${huge}/huge.txt "")
foreach(i RANGE 1 9)
  file(APPEND ${huge}/huge.txt "${eight}")
endforeach()
execute_process(COMMAND ${SEVENZIP} a -bd -bso0 -bsp0 ${OUT}/huge.7z huge.txt
                WORKING_DIRECTORY ${huge} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "7zz failed on huge.7z: ${result}")
endif()
file(REMOVE_RECURSE ${huge})
