# The DLLs a Windows build of the library imports, read with the cross objdump:
# only the system's KERNEL32.dll and msvcrt.dll. Everything else (the C++
# runtime, zlib) is linked in.
#   cmake -DLIBRARY=veskfs.dll -DOBJDUMP=objdump -P check_imports.cmake
execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${LIBRARY} failed")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
if(NOT lines)
  message(FATAL_ERROR "no imports found in ${LIBRARY}")
endif()
set(unexpected "")
foreach(line IN LISTS lines)
  string(REPLACE "DLL Name: " "" name "${line}")
  string(TOUPPER "${name}" upper)
  if(NOT upper STREQUAL "KERNEL32.DLL" AND NOT upper STREQUAL "MSVCRT.DLL")
    list(APPEND unexpected ${name})
  endif()
endforeach()
if(unexpected)
  message(FATAL_ERROR "imports more than the system DLLs: ${unexpected}")
endif()
message(STATUS "imports only system DLLs")
