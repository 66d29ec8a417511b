# Release archives with CPack, from what `cmake --install` puts (install.cmake):
#   Windows builds: veskfs-<version>-win32.zip or -win64.zip
#   elsewhere:      veskfs-<version>-Linux-<processor>.tar.gz and a .deb
#                   (library, header, tool, CMake package and .pc)
# A build that is not Release says its build type at the end of each name
# (veskfs-0.2.0-win32-Debug.zip), so that it is never taken for a release.
# Run `cpack` in the build directory after building.
set(CPACK_PACKAGE_NAME veskfs)
set(CPACK_PACKAGE_VENDOR "the veskfs authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "veskfs gives a host application directory, file and enumeration handles, a table of mount names that stand for system directories, and stream stubs, through a C interface with UTF-8 paths.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_CHECKSUM SHA256)
# Only what a host needs: the GoogleTest sources built with the tests install
# nothing of their own (INSTALL_GTEST is off), and the archive holds the
# project's install alone.
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
else()
  set(CPACK_GENERATOR "TGZ;DEB")
  # The .tar.gz holds everything; the .deb is split as Debian splits a
  # library: libveskfs<major> (the shared library, in the multiarch directory),
  # libveskfs-dev (header, link, CMake package, .pc, reference and examples)
  # and veskfs-tools (vesk, its manual page and completion). deb_staging.cmake
  # lays each out as Debian wants it (copyright, changelogs, compressed manual
  # page); run again once they are made, it takes out the maintainer scripts
  # CPack writes for ldconfig, which the library's trigger does instead.
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_VESKFS_DEB_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
  set(CPACK_DEBIAN_PACKAGE_SOURCE veskfs)
  # No address of the project's own exists yet: this one says who answers and
  # reaches nobody.
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "veskfs developers <veskfs@users.noreply.invalid>")
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_LICENSE Zlib)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  find_program(VESKFS_DPKG dpkg)
  if(VESKFS_DPKG)
    execute_process(COMMAND ${VESKFS_DPKG} --print-architecture
                    OUTPUT_VARIABLE veskfs_deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  # The multiarch directory the library goes to, whatever CMAKE_INSTALL_LIBDIR
  # the build has (lib for the default prefix /usr/local).
  set(CPACK_VESKFS_DEB_MULTIARCH "")
  find_program(VESKFS_DPKG_ARCHITECTURE dpkg-architecture)
  if(VESKFS_DPKG_ARCHITECTURE)
    execute_process(COMMAND ${VESKFS_DPKG_ARCHITECTURE} -qDEB_HOST_MULTIARCH
                    OUTPUT_VARIABLE CPACK_VESKFS_DEB_MULTIARCH OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
  endif()
  set(CPACK_VESKFS_DEB_LIBDIR lib/${CPACK_VESKFS_DEB_MULTIARCH})
  if(NOT CPACK_VESKFS_DEB_MULTIARCH)
    set(CPACK_VESKFS_DEB_LIBDIR ${CMAKE_INSTALL_LIBDIR})
  endif()
  # Where the build's install puts the library, which deb_staging.cmake moves.
  set(CPACK_VESKFS_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR})
  set(CPACK_VESKFS_DEB_LIBRARY_PACKAGE libveskfs${PROJECT_VERSION_MAJOR})
  # The date of changelog.Debian's entry: SOURCE_DATE_EPOCH when it is set.
  string(TIMESTAMP CPACK_VESKFS_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

  # Debian's descriptions: lines of at most 80 columns, a paragraph each.
  string(CONCAT veskfs_deb_description
    "veskfs gives a host application directory, file and enumeration handles,\n"
    "a table of mount names that stand for system directories, and stream\n"
    "stubs, through a C interface with UTF-8 paths.\n\n")
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${CPACK_VESKFS_DEB_LIBRARY_PACKAGE})
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_LIBRARY_DESCRIPTION
      "${veskfs_deb_description}This package holds the shared library.")
  # Hosts built against it depend on this version or a later one of the same
  # SONAME; ldconfig runs through its trigger.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  file(WRITE ${PROJECT_BINARY_DIR}/deb/triggers "activate-noawait ldconfig\n")
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/deb/triggers)

  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libveskfs-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(veskfs_deb_on_library "${CPACK_VESKFS_DEB_LIBRARY_PACKAGE} (= ${CPACK_VESKFS_DEB_VERSION})")
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS ${veskfs_deb_on_library})
  string(CONCAT CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "${veskfs_deb_description}"
    "This package holds what a host is built with: the header, the CMake\n"
    "package (find_package(veskfs)), pkg-config's veskfs.pc, the reference\n"
    "and the examples.")

  set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME veskfs-tools)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS ${veskfs_deb_on_library})
  string(CONCAT CPACK_DEBIAN_TOOLS_DESCRIPTION "${veskfs_deb_description}"
    "This package holds vesk, a command-line tool that lists, reads and\n"
    "writes files through mount names as a host does.")

  # The packages' layout and their last step (see above).
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_staging.cmake)
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_staging.cmake)
  find_program(VESKFS_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(VESKFS_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # vesk needs libveskfs.so.<major>, which is in the library's package: the
    # dependency on that is written above, and dpkg-shlibdeps finds the
    # library itself in that package's staging directory (its working
    # directory is veskfs-tools's).
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ../library/usr/${CPACK_VESKFS_DEB_LIBDIR})
  else()
    set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1, zlib1g")
    string(APPEND CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS ", libc6, libstdc++6, libgcc-s1")
  endif()
endif()
if(NOT CPACK_SYSTEM_NAME)
  set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
endif()
set(veskfs_package_type "")
if(CMAKE_BUILD_TYPE AND NOT CMAKE_BUILD_TYPE STREQUAL "Release")
  set(veskfs_package_type -${CMAKE_BUILD_TYPE})
endif()
set(CPACK_PACKAGE_FILE_NAME
    ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME}${veskfs_package_type})
if(veskfs_package_type AND veskfs_deb_arch)
  foreach(component LIBRARY DEVELOPMENT TOOLS)
    set(CPACK_DEBIAN_${component}_FILE_NAME
        ${CPACK_DEBIAN_${component}_PACKAGE_NAME}_${CPACK_VESKFS_DEB_VERSION}_${veskfs_deb_arch}${veskfs_package_type}.deb)
  endforeach()
endif()
# include(CPack) leaves CPACK_PACKAGE_FILE_NAME set to the source package's
# name: the package test is given this one.
set(VESKFS_PACKAGE_FILE_NAME ${CPACK_PACKAGE_FILE_NAME})
include(CPack)
