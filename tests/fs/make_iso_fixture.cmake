# Writes the ISO 9660 fixtures with genisoimage and xorriso, at build time, so
# that every build (the Windows ones under Wine too) reads the same images:
#   OUT/tree/...        files every image holds, as the tests read them back
#   OUT/rich/...        the tree and names only Joliet and Rock Ridge keep: a
#                       non-ASCII name, mixed case, a 90-character name, and a
#                       directory 11 deep
#   OUT/plain.iso       tree, primary names only (lower case and long names kept)
#   OUT/joliet.iso      rich, Joliet names beside 8.3 primary ones
#   OUT/rockridge.iso   rich, Rock Ridge names; the deep directory relocated to
#                       rr_moved and linked where it belongs
#   OUT/xorriso.iso     rich, by xorriso: Rock Ridge and Joliet both
#   OUT/deep128.iso     a file 128 directories down, as deep as the reader goes
#   OUT/deep129.iso     the same one directory deeper
# With SMALL set, the trees hold a few bytes each and only the images are
# kept (the fuzz seeds). Run as:
#   cmake -DGENISOIMAGE=genisoimage -DXORRISO=xorriso -DOUT=dir [-DSMALL=1] -P make_iso_fixture.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT GENISOIMAGE OR NOT XORRISO OR NOT OUT)
  message(FATAL_ERROR "usage: cmake -DGENISOIMAGE=genisoimage -DXORRISO=xorriso -DOUT=dir -P make_iso_fixture.cmake")
endif()
file(REMOVE_RECURSE ${OUT})
set(tree ${OUT}/tree)
set(rich ${OUT}/rich)
file(MAKE_DIRECTORY ${tree}/data/deep/nested ${tree}/emptydir ${tree}/big)
file(WRITE ${tree}/readme.txt "An image made by genisoimage.\n")
file(WRITE ${tree}/empty.txt "")
file(WRITE ${tree}/NOEXT "a name without an extension\n")
string(REPEAT "nested leaf text\n" 40 leaf)
file(WRITE ${tree}/data/deep/nested/leaf.txt "${leaf}")
# Two files side by side, which a test joins into one file in two parts.
file(WRITE ${tree}/part.bin "the first part of a file, ")
file(WRITE ${tree}/part.bio "and its second part\n")
if(SMALL)
  file(WRITE ${tree}/data/raw.bin "raw")
else()
  string(RANDOM LENGTH 3000 ALPHABET "0123456789abcdef" RANDOM_SEED 7 raw)
  file(WRITE ${tree}/data/raw.bin "${raw}")
  # 3 MiB over many sectors, with no period a wrong offset could hide behind.
  string(RANDOM LENGTH 3145728 ALPHABET "abcdefghij \n" RANDOM_SEED 23 big)
  file(WRITE ${tree}/big/large.txt "${big}")
endif()

file(COPY ${tree}/ DESTINATION ${rich})
file(WRITE "${rich}/ünï.txt" "non-ASCII name\n")
file(WRITE ${rich}/MixedCase.Txt "mixed case\n")
string(REPEAT "long" 22 long)
file(WRITE ${rich}/${long}.txt "a long name\n")
file(MAKE_DIRECTORY ${rich}/a/b/c/d/e/f/g/h/i/j)
file(WRITE ${rich}/a/b/c/d/e/f/g/h/i/j/k.txt "eleven deep\n")

function(make_image name)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result ERROR_VARIABLE err OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "making ${name} failed: ${result}\n${err}")
  endif()
endfunction()
set(gen ${GENISOIMAGE} -quiet -input-charset utf-8 -no-pad)
make_image(plain.iso ${gen} -l -allow-lowercase -allow-multidot -relaxed-filenames
           -o ${OUT}/plain.iso ${tree})
make_image(joliet.iso ${gen} -J -joliet-long -D -o ${OUT}/joliet.iso ${rich})
make_image(rockridge.iso ${gen} -R -o ${OUT}/rockridge.iso ${rich})
make_image(xorriso.iso ${XORRISO} -as mkisofs -quiet -no-pad -R -J -o ${OUT}/xorriso.iso ${rich})
if(SMALL)
  file(REMOVE_RECURSE ${tree} ${rich})
  return()
endif()
foreach(depth 128 129)
  set(dir ${OUT}/deep${depth})
  foreach(level RANGE 1 ${depth})
    string(APPEND dir /d)
  endforeach()
  file(WRITE ${dir}/f.txt "deep\n")
  make_image(deep${depth}.iso ${gen} -R -D -o ${OUT}/deep${depth}.iso ${OUT}/deep${depth})
  file(REMOVE_RECURSE ${OUT}/deep${depth})
endforeach()
