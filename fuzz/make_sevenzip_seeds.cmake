# Writes small 7z archives (each under the fuzzer's 4 KiB input bound) for
# sevenzip_fuzz: LZMA2 and LZMA, solid and not, packed and plain headers,
# stored, a filter, encryption.
# Run as: cmake -DSEVENZIP=7zz -DOUT=dir -P make_sevenzip_seeds.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${OUT})
set(tree ${OUT}.tree)
file(REMOVE_RECURSE ${tree})
file(MAKE_DIRECTORY ${tree}/dir/sub ${tree}/empty ${OUT})
file(WRITE ${tree}/a.txt "first file\n")
file(WRITE ${tree}/dir/b.txt "second file, a little longer than the first\n")
string(REPEAT "solid block text " 30 text)
file(WRITE ${tree}/dir/sub/c.txt "${text}")
file(WRITE ${tree}/zero.txt "")
foreach(form "lzma2.7z" "lzma.7z;-m0=LZMA" "nonsolid.7z;-ms=off" "plain.7z;-mhc=off"
        "copy.7z;-m0=Copy" "bcj.7z;-mf=BCJ;-m0=BCJ;-m1=LZMA2" "encrypted.7z;-pseed")
  list(POP_FRONT form archive)
  execute_process(COMMAND ${SEVENZIP} a -bd -bso0 -bsp0 ${form} ${OUT}/${archive} .
                  WORKING_DIRECTORY ${tree} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "7zz failed on ${archive}: ${result}")
  endif()
endforeach()
file(REMOVE_RECURSE ${tree})
