# Checks that a shared library exports exactly the names of a .def file, and
# that each "a = b" pair of the file is one function under two names.
#
#   ELF: cmake -DLIBRARY=<libveskfs.so> -DDEF_FILE=<veskfs.def> -DNM=<nm> -P check_exports.cmake
#   PE:  cmake -DLIBRARY=<veskfs.dll> -DDEF_FILE=<veskfs.def> -DOBJDUMP=<objdump> -P ...
#
# An ELF library's exports are the defined dynamic symbols that
# `nm -D --defined-only` lists (a version suffix after '@' is dropped). A DLL's
# are the names of its export table, as `objdump -p` prints it, each at the
# address its ordinal has in the export address table.
cmake_minimum_required(VERSION 3.25)
foreach(required LIBRARY DEF_FILE)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "check_exports.cmake needs -D${required}=...")
  endif()
endforeach()
if(NOT DEFINED NM AND NOT DEFINED OBJDUMP)
  message(FATAL_ERROR "check_exports.cmake needs -DNM=... (ELF) or -DOBJDUMP=... (PE)")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/def_exports.cmake")

veskfs_def_exports("${DEF_FILE}" wanted aliases)

if(DEFINED OBJDUMP)
  set(tool "${OBJDUMP}")
  set(tool_arguments -p)
else()
  set(tool "${NM}")
  set(tool_arguments -D --defined-only)
endif()
execute_process(
  COMMAND "${tool}" ${tool_arguments} "${LIBRARY}"
  RESULT_VARIABLE tool_result
  OUTPUT_VARIABLE tool_output
  ERROR_VARIABLE tool_error)
if(NOT tool_result EQUAL 0)
  message(FATAL_ERROR "${tool} failed on ${LIBRARY} (${tool_result}):\n${tool_error}")
endif()

set(exported "")
string(REPLACE "\n" ";" tool_lines "${tool_output}")
if(DEFINED OBJDUMP)
  # "Export Address Table -- Ordinal Base n" lists "[index] +base[ordinal] rva
  # Export RVA"; "[Ordinal/Name Pointer] Table" lists "[index] name", the
  # index being the name's entry in the address table.
  set(section "")
  foreach(line IN LISTS tool_lines)
    if(line MATCHES "^Export Address Table")
      set(section addresses)
    elseif(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
      set(section names)
    elseif(line MATCHES "^[^ \t]")
      set(section "")
    elseif(section STREQUAL "addresses"
           AND line MATCHES "^[ \t]*\\[ *([0-9]+)\\] \\+base\\[ *[0-9]+\\] ([0-9A-Fa-f]+) ")
      set(rva_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
    elseif(section STREQUAL "names" AND line MATCHES "^[ \t]*\\[ *([0-9]+)\\] ([^ \t]+)")
      list(APPEND exported "${CMAKE_MATCH_2}")
      if(DEFINED rva_${CMAKE_MATCH_1})
        set(address_of_${CMAKE_MATCH_2} "${rva_${CMAKE_MATCH_1}}")
      endif()
    endif()
  endforeach()
else()
  foreach(line IN LISTS tool_lines)
    if(line MATCHES "^([0-9A-Fa-f]+)[ \t]+[A-Za-z][ \t]+([^@ \t]+)")
      list(APPEND exported "${CMAKE_MATCH_2}")
      set(address_of_${CMAKE_MATCH_2} "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endif()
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
set(decorated "")
foreach(name IN LISTS exported)
  # cdecl names as they are: no leading '_', no "@bytes" (stdcall), no C++ '?'
  if(name MATCHES "^_|[@?]")
    list(APPEND decorated "${name}")
  endif()
endforeach()
if(decorated)
  list(JOIN decorated " " text)
  string(APPEND problems "decorated names: ${text}\n")
endif()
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
