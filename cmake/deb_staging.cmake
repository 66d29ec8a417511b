# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the staged files of each package
# before it is made. For the .deb packages, which install into /usr only, each
# component's files are laid out as a Debian system install wants them:
#   - the library, its link, CMake package and .pc in the multiarch directory
#     (/usr/lib/<triplet>), the CMake package's paths following it;
#   - vesk without a RUNPATH (the library is where the loader looks) and
#     veskfs.pc with plain /usr paths;
#   - in /usr/share/doc/<package>/ of each: copyright (machine-readable, with
#     the licence), changelog.gz (CHANGELOG.md) and changelog.Debian.gz; the
#     reference and examples in libveskfs-dev's;
#   - the manual page compressed;
#   - lintian's overrides, in /usr/share/lintian/overrides/<package>: only
#     initial-upload-closes-no-bugs, as the packages are not uploaded to
#     Debian and so close no bug asking for them.
# The .tar.gz keeps the install as it is, relocatable.
# Run again after the packages are made (CPACK_POST_BUILD_SCRIPTS), it takes out
# the maintainer scripts CPack writes to run ldconfig: the library's trigger
# (activate-noawait ldconfig) does that.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
if(CPACK_PACKAGE_FILES)
  find_program(dpkg_deb dpkg-deb REQUIRED)
  foreach(deb IN LISTS CPACK_PACKAGE_FILES)
    set(tree ${CPACK_TOPLEVEL_DIRECTORY}/unpacked)
    file(REMOVE_RECURSE ${tree})
    execute_process(COMMAND ${dpkg_deb} -R ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
    if(EXISTS ${tree}/DEBIAN/postinst OR EXISTS ${tree}/DEBIAN/postrm)
      file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)
      execute_process(COMMAND ${dpkg_deb} --root-owner-group -Zxz --build ${tree} ${deb}
                      OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    endif()
    file(REMOVE_RECURSE ${tree})
  endforeach()
  return()
endif()
set(top ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
set(usr ${CPACK_PACKAGING_INSTALL_PREFIX})
set(from ${CPACK_VESKFS_INSTALL_LIBDIR})
set(to ${CPACK_VESKFS_DEB_LIBDIR})
foreach(component library development tools)
  if(NOT IS_DIRECTORY ${top}/${component}${usr})
    message(FATAL_ERROR "deb_staging.cmake: no ${component}${usr} under ${top}")
  endif()
endforeach()

# The multiarch directory.
if(NOT from STREQUAL to)
  foreach(component library development)
    set(root ${top}/${component}${usr})
    file(MAKE_DIRECTORY ${root}/${to})
    file(GLOB entries LIST_DIRECTORIES true RELATIVE ${root}/${from}
         ${root}/${from}/libveskfs.so* ${root}/${from}/cmake ${root}/${from}/pkgconfig)
    foreach(entry IN LISTS entries)
      file(RENAME ${root}/${from}/${entry} ${root}/${to}/${entry})
    endforeach()
  endforeach()
  # The CMake package finds the prefix by climbing from its own directory: as
  # many more levels as the library directory has grown.
  string(REGEX MATCHALL "/" from_levels "/${from}")
  string(REGEX MATCHALL "/" to_levels "/${to}")
  list(LENGTH from_levels from_depth)
  list(LENGTH to_levels to_depth)
  math(EXPR extra "${to_depth} - ${from_depth}")
  set(climb "")
  set(up "")
  foreach(level RANGE 1 ${extra})
    string(APPEND climb "get_filename_component(_IMPORT_PREFIX \"\${_IMPORT_PREFIX}\" PATH)\n")
    string(APPEND up "../")
  endforeach()
  set(package ${top}/development${usr}/${to}/cmake/veskfs)
  file(READ ${package}/veskfsTargets.cmake text)
  string(REPLACE "get_filename_component(_IMPORT_PREFIX \"\${_IMPORT_PREFIX}\" PATH)\nif(_IMPORT_PREFIX"
                 "${climb}get_filename_component(_IMPORT_PREFIX \"\${_IMPORT_PREFIX}\" PATH)\nif(_IMPORT_PREFIX"
                 patched "${text}")
  if(patched STREQUAL text)
    message(FATAL_ERROR "deb_staging.cmake: veskfsTargets.cmake computes its prefix in a way not known here")
  endif()
  file(WRITE ${package}/veskfsTargets.cmake "${patched}")
  file(GLOB per_config ${package}/veskfsTargets-*.cmake)
  foreach(file IN LISTS per_config)
    file(READ ${file} text)
    string(REPLACE "\${_IMPORT_PREFIX}/${from}/" "\${_IMPORT_PREFIX}/${to}/" text "${text}")
    file(WRITE ${file} "${text}")
  endforeach()
  file(READ ${package}/veskfsConfig.cmake text)
  string(REPLACE "\${CMAKE_CURRENT_LIST_DIR}/../../../" "\${CMAKE_CURRENT_LIST_DIR}/../../../${up}"
                 text "${text}")
  file(WRITE ${package}/veskfsConfig.cmake "${text}")
endif()

# vesk and veskfs.pc as a system install has them.
file(RPATH_REMOVE FILE ${top}/tools${usr}/bin/vesk)
set(pc ${top}/development${usr}/${to}/pkgconfig/veskfs.pc)
file(READ ${pc} text)
string(REGEX REPLACE "\nlibdir=[^\n]*" "\nlibdir=${usr}/${to}" text "${text}")
string(REGEX REPLACE "\nincludedir=[^\n]*" "\nincludedir=${usr}/include" text "${text}")
string(REGEX REPLACE "^prefix=[^\n]*" "prefix=${usr}" text "${text}")
file(WRITE ${pc} "${text}")

# gzip_file(FILE OUTPUT): gzip -9n, as Debian compresses documentation (no
# name or time inside, so the package is the same each time it is made).
find_program(gzip gzip REQUIRED)
function(gzip_file file output)
  execute_process(COMMAND ${gzip} -9nc ${file} OUTPUT_FILE ${output} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "deb_staging.cmake: gzip ${file} failed (${status})")
  endif()
endfunction()

set(man ${top}/tools${usr}/share/man/man1/vesk.1)
gzip_file(${man} ${man}.gz)
file(REMOVE ${man})

# The documentation of each package. The licence and the changelog came in
# the development component's share/doc/veskfs, as the .tar.gz has them.
set(docs ${top}/development${usr}/share/doc/veskfs)
file(READ ${docs}/LICENSE licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" holder "${licence}")  # CMAKE_MATCH_1: year and holder
string(CONCAT copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: veskfs\n"
  "Upstream-Contact: ${CPACK_DEBIAN_PACKAGE_MAINTAINER}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${CMAKE_MATCH_1}\n"
  "License: Zlib\n"
  "@LICENCE@\n")
string(REGEX REPLACE "\n\n+$" "" licence "${licence}")
# Continuation lines of a field: one space in front, a blank line as " .".
string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REGEX REPLACE "\n" "\n " licence "${licence}")
string(REPLACE "@LICENCE@" " ${licence}" copyright "${copyright}")
# The packages' own changelog: one entry per version made; what changed in
# veskfs is in changelog.gz.
string(CONCAT debian_changelog
  "${CPACK_DEBIAN_PACKAGE_SOURCE} (${CPACK_VESKFS_DEB_VERSION}) unstable; urgency=medium\n\n"
  "  * veskfs ${CPACK_PACKAGE_VERSION}, packaged from its own source tree; what\n"
  "    changed is in changelog.gz.\n\n"
  " -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${CPACK_VESKFS_DEB_DATE}\n")
file(WRITE ${top}/changelog.Debian "${debian_changelog}")
foreach(component library development tools)
  string(TOUPPER ${component} upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  set(doc ${top}/${component}${usr}/share/doc/${package})
  file(MAKE_DIRECTORY ${doc})
  file(WRITE ${doc}/copyright "${copyright}")
  gzip_file(${docs}/CHANGELOG.md ${doc}/changelog.gz)
  gzip_file(${top}/changelog.Debian ${doc}/changelog.Debian.gz)
  file(WRITE ${top}/${component}${usr}/share/lintian/overrides/${package}
       "# Not uploaded to Debian: no bug asks for this package.\n"
       "${package}: initial-upload-closes-no-bugs\n")
endforeach()
file(REMOVE ${docs}/LICENSE ${docs}/CHANGELOG.md ${top}/changelog.Debian)
file(GLOB rest RELATIVE ${docs} ${docs}/*)
foreach(entry IN LISTS rest)
  file(RENAME ${docs}/${entry} ${top}/development${usr}/share/doc/${CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME}/${entry})
endforeach()
file(REMOVE_RECURSE ${docs})
