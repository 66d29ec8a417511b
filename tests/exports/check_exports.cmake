# Checks that a shared library exports exactly the names of a .def file, and
# that each "a = b" pair of the file is one function under two names.
#
#   cmake -DLIBRARY=<libveskfs.so> -DDEF_FILE=<veskfs.def> -DNM=<nm> -P check_exports.cmake
#
# The exports are the defined dynamic symbols that `nm -D --defined-only`
# lists (a version suffix after '@' is dropped).
cmake_minimum_required(VERSION 3.25)
foreach(required LIBRARY DEF_FILE NM)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "check_exports.cmake needs -D${required}=...")
  endif()
endforeach()
include("${CMAKE_CURRENT_LIST_DIR}/def_exports.cmake")

veskfs_def_exports("${DEF_FILE}" wanted aliases)

execute_process(
  COMMAND "${NM}" -D --defined-only "${LIBRARY}"
  RESULT_VARIABLE nm_result
  OUTPUT_VARIABLE nm_output
  ERROR_VARIABLE nm_error)
if(NOT nm_result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY} (${nm_result}):\n${nm_error}")
endif()

set(exported "")
string(REPLACE "\n" ";" nm_lines "${nm_output}")
foreach(line IN LISTS nm_lines)
  if(line MATCHES "^([0-9A-Fa-f]+)[ \t]+[A-Za-z][ \t]+([^@ \t]+)")
    list(APPEND exported "${CMAKE_MATCH_2}")
    set(address_of_${CMAKE_MATCH_2} "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES exported)

set(missing "")
foreach(name IN LISTS wanted)
  if(NOT name IN_LIST exported)
    list(APPEND missing "${name}")
  endif()
endforeach()
set(extra "")
foreach(name IN LISTS exported)
  if(NOT name IN_LIST wanted)
    list(APPEND extra "${name}")
  endif()
endforeach()

set(problems "")
if(missing)
  list(JOIN missing " " text)
  string(APPEND problems "in the .def but not exported: ${text}\n")
endif()
if(extra)
  list(JOIN extra " " text)
  string(APPEND problems "exported but not in the .def: ${text}\n")
endif()
foreach(pair IN LISTS aliases)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 alias)
  list(GET pair 1 target)
  if(DEFINED address_of_${alias} AND DEFINED address_of_${target}
     AND NOT address_of_${alias} STREQUAL address_of_${target})
    string(APPEND problems
           "${alias} (at ${address_of_${alias}}) is not the address of ${target} "
           "(at ${address_of_${target}})\n")
  elseif(NOT DEFINED address_of_${target})
    string(APPEND problems "${alias} names ${target}, which is not exported\n")
  endif()
endforeach()

if(problems)
  list(SORT wanted)
  list(SORT exported)
  list(JOIN wanted "\n  " wanted_text)
  list(JOIN exported "\n  " exported_text)
  message(FATAL_ERROR
          "${LIBRARY} does not export what ${DEF_FILE} lists:\n${problems}"
          "Listed in the .def:\n  ${wanted_text}\n"
          "Exported by the library:\n  ${exported_text}\n")
endif()
list(LENGTH wanted count)
message(STATUS "${LIBRARY}: the ${count} exports of ${DEF_FILE}, and nothing else")
