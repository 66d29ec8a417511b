# Reading a module-definition (.def) file: the names it exports, and which of
# them are other names for an exported function. Shared by the checks of every
# kind of library build, so it depends on nothing but its arguments.

# veskfs_def_exports(DEF_FILE NAMES_VAR ALIASES_VAR)
#   NAMES_VAR:   every exported name, in file order. For "a = b" the exported
#                name is a.
#   ALIASES_VAR: "a=b" for every such line.
# Comments (';' to the end of the line), ordinals (@n) and the keywords NONAME,
# DATA and PRIVATE are passed over; the EXPORTS section ends at the next section
# keyword.
function(veskfs_def_exports def_file names_var aliases_var)
  file(STRINGS "${def_file}" lines)
  set(names "")
  set(aliases "")
  set(in_exports FALSE)
  set(sections LIBRARY NAME DESCRIPTION STACKSIZE HEAPSIZE SECTIONS VERSION IMPORTS)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ";.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    if(line MATCHES "^EXPORTS([ \t]+(.*))?$")
      set(in_exports TRUE)
      set(line "${CMAKE_MATCH_2}")
      if(line STREQUAL "")
        continue()
      endif()
    endif()
    # Written without IN_LIST, so that the file works under any policy
    # settings of the script or project that includes it.
    if(line MATCHES "^([A-Z]+)([ \t]|$)")
      list(FIND sections "${CMAKE_MATCH_1}" section)
      if(section GREATER -1)
        set(in_exports FALSE)
        continue()
      endif()
    endif()
    if(NOT in_exports)
      continue()
    endif()
    if(NOT line MATCHES "^([A-Za-z_?$][A-Za-z0-9_?$@]*)([ \t]*=[ \t]*([A-Za-z_?$][A-Za-z0-9_?$@.]*))?")
      message(FATAL_ERROR "${def_file}: cannot read the export line '${line}'")
    endif()
    list(APPEND names "${CMAKE_MATCH_1}")
    if(NOT "${CMAKE_MATCH_3}" STREQUAL "")
      list(APPEND aliases "${CMAKE_MATCH_1}=${CMAKE_MATCH_3}")
    endif()
  endforeach()
  set(${names_var} "${names}" PARENT_SCOPE)
  set(${aliases_var} "${aliases}" PARENT_SCOPE)
endfunction()
