# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the staged files of each package
# before it is made. For the .deb, which installs into /usr only, the files
# are made what a system install wants: vesk without a RUNPATH (the library is
# where the loader looks) and veskfs.pc with plain /usr paths. The .tar.gz
# keeps both relocatable.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
if(NOT EXISTS ${root}/bin/vesk)
  message(FATAL_ERROR "deb_staging.cmake: no bin/vesk under ${root}")
endif()
file(RPATH_REMOVE FILE ${root}/bin/vesk)
file(GLOB_RECURSE pc_files ${root}/*/veskfs.pc)
foreach(pc IN LISTS pc_files)
  file(RELATIVE_PATH libdir ${root} ${pc})
  get_filename_component(libdir ${libdir} DIRECTORY)  # lib/pkgconfig
  get_filename_component(libdir ${libdir} DIRECTORY)  # lib
  file(READ ${pc} text)
  string(REGEX REPLACE "\nlibdir=[^\n]*" "\nlibdir=${CPACK_PACKAGING_INSTALL_PREFIX}/${libdir}" text
                       "${text}")
  string(REGEX REPLACE "\nincludedir=[^\n]*" "\nincludedir=${CPACK_PACKAGING_INSTALL_PREFIX}/include"
                       text "${text}")
  string(REGEX REPLACE "^prefix=[^\n]*" "prefix=${CPACK_PACKAGING_INSTALL_PREFIX}" text "${text}")
  file(WRITE ${pc} "${text}")
endforeach()
