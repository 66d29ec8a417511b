# Release archives with CPack, from what `cmake --install` puts (install.cmake):
#   Windows builds: veskfs-<version>-win32.zip or -win64.zip
#   elsewhere:      veskfs-<version>-Linux-<processor>.tar.gz and a .deb
#                   (library, header, tool, CMake package and .pc)
# A build that is not Release says its build type at the end of each name
# (veskfs-0.1.0-win32-Debug.zip), so that it is never taken for a release.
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
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "the veskfs authors")
  set(CPACK_DEBIAN_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  find_program(VESKFS_DPKG dpkg)
  if(VESKFS_DPKG)
    execute_process(COMMAND ${VESKFS_DPKG} --print-architecture
                    OUTPUT_VARIABLE veskfs_deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  set(CPACK_DEBIAN_PACKAGE_LICENSE Zlib)
  # The .deb installs under /usr; the .tar.gz unpacks to a directory of its own.
  set(CPACK_DEB_COMPONENT_INSTALL OFF)
  set(CPACK_DEBIAN_PACKAGING_INSTALL_PREFIX /usr)
  # The .deb's vesk has no RUNPATH and its veskfs.pc names /usr plainly.
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_staging.cmake)
  find_program(VESKFS_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(VESKFS_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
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
  set(CPACK_DEBIAN_FILE_NAME
      ${CPACK_PACKAGE_NAME}_${PROJECT_VERSION}_${veskfs_deb_arch}${veskfs_package_type}.deb)
endif()
# include(CPack) leaves CPACK_PACKAGE_FILE_NAME set to the source package's
# name: the package test is given this one.
set(VESKFS_PACKAGE_FILE_NAME ${CPACK_PACKAGE_FILE_NAME})
include(CPack)
