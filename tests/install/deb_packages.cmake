# The .deb packages, included by package_test.cmake after cpack (in
# ${WORK_DIR}/out) on a system that makes them: libveskfs<major> (the library,
# in the multiarch directory), libveskfs-dev and veskfs-tools. Each holds what
# it should and the files Debian wants of every package; lintian finds no error
# or warning in any; dpkg installs the three into a scratch root (with the
# system's package list, so that their dependencies are checked), a host is
# built there from the installed examples with the CMake package and with
# pkg-config and run, and dpkg removes them, leaving nothing behind.
# Uses VERSION, BUILD_TYPE, C_COMPILER, c_flags, WORK_DIR and run().
string(REGEX MATCH "^[0-9]+" major "${VERSION}")
set(library_package libveskfs${major})
set(packages ${library_package} libveskfs-dev veskfs-tools)
find_program(dpkg_tool dpkg)
find_program(dpkg_deb dpkg-deb)
find_program(dpkg_architecture dpkg-architecture)
if(NOT dpkg_tool OR NOT dpkg_deb OR NOT dpkg_architecture)
  message("dpkg is not installed: the .deb packages are not looked at")
  return()
endif()
run("the multiarch directory" COMMAND ${dpkg_architecture} -qDEB_HOST_MULTIARCH OUT_VAR triplet)
string(STRIP "${triplet}" triplet)
set(multiarch usr/lib/${triplet})

set(type_suffix "")
if(BUILD_TYPE AND NOT BUILD_TYPE STREQUAL "Release")
  set(type_suffix -${BUILD_TYPE})
endif()
file(GLOB debs RELATIVE ${WORK_DIR}/out ${WORK_DIR}/out/*.deb)
list(LENGTH debs found)
if(NOT found EQUAL 3)
  message(FATAL_ERROR "cpack made ${found} .deb files, not 3: ${debs}")
endif()

# What each package holds, besides its copyright and changelogs.
set(library_files ./${multiarch}/libveskfs.so.${VERSION} ./${multiarch}/libveskfs.so.${major})
set(libveskfs-dev_files
    ./usr/include/veskfs.h ./${multiarch}/libveskfs.so ./${multiarch}/pkgconfig/veskfs.pc
    ./${multiarch}/cmake/veskfs/veskfsConfig.cmake ./usr/share/doc/libveskfs-dev/reference.md
    ./usr/share/doc/libveskfs-dev/examples/stub_read.c
    ./usr/share/doc/libveskfs-dev/examples/data/levels/1.txt)
set(veskfs-tools_files ./usr/bin/vesk ./usr/share/man/man1/vesk.1.gz
    ./usr/share/bash-completion/completions/vesk)
set(${library_package}_files ${library_files})
# Where a file is that belongs elsewhere (the library in a package of its own).
set(libveskfs-dev_not ./${multiarch}/libveskfs.so.${VERSION} ./usr/bin/vesk)
set(veskfs-tools_not ./${multiarch}/libveskfs.so.${VERSION} ./usr/include/veskfs.h)
set(${library_package}_not ./usr/include/veskfs.h ./usr/bin/vesk ./${multiarch}/libveskfs.so)

# holds(LISTING ENTRY VAR): VAR is true when dpkg-deb's listing has the entry
# (a file, or a link: "entry -> target").
function(holds listing entry var)
  string(FIND "${listing}" " ${entry}\n" file_at)
  string(FIND "${listing}" " ${entry} -> " link_at)
  if(file_at EQUAL -1 AND link_at EQUAL -1)
    set(${var} FALSE PARENT_SCOPE)
  else()
    set(${var} TRUE PARENT_SCOPE)
  endif()
endfunction()

set(deb_files "")
foreach(package IN LISTS packages)
  set(deb "")
  foreach(name IN LISTS debs)
    if(name MATCHES "^${package}_${VERSION}-[0-9]+_[a-z0-9]+${type_suffix}\\.deb$")
      set(deb ${WORK_DIR}/out/${name})
    endif()
  endforeach()
  if(NOT deb)
    message(FATAL_ERROR "no ${package}_${VERSION}-<revision>_<arch>${type_suffix}.deb among ${debs}")
  endif()
  list(APPEND deb_files ${deb})
  run("dpkg-deb --contents ${package}" COMMAND ${dpkg_deb} --contents ${deb} OUT_VAR listing)
  foreach(entry IN LISTS ${package}_files)
    holds("${listing}" ${entry} there)
    if(NOT there)
      message(FATAL_ERROR "${package} holds no ${entry}:\n${listing}")
    endif()
  endforeach()
  foreach(entry IN LISTS ${package}_not)
    holds("${listing}" ${entry} there)
    if(there)
      message(FATAL_ERROR "${package} holds ${entry}, which is another package's:\n${listing}")
    endif()
  endforeach()
  # No maintainer scripts: the library's ldconfig runs through its trigger.
  run("dpkg-deb --info ${package}" COMMAND ${dpkg_deb} --info ${deb} OUT_VAR info)
  if(info MATCHES "lines [ *]+(preinst|postinst|prerm|postrm) ")
    message(FATAL_ERROR "${package} has a maintainer script:\n${info}")
  endif()
  if(NOT info MATCHES "\n Maintainer: [^\n<]+ <[^@\n]+@[^>\n]+>\n")
    message(FATAL_ERROR "${package} names no maintainer with an address:\n${info}")
  endif()
  if(package STREQUAL library_package)
    file(MAKE_DIRECTORY ${WORK_DIR}/control)
    run("dpkg-deb --control" COMMAND ${dpkg_deb} --control ${deb} ${WORK_DIR}/control)
    file(READ ${WORK_DIR}/control/triggers triggers)
    file(READ ${WORK_DIR}/control/shlibs shlibs)
    if(NOT triggers STREQUAL "activate-noawait ldconfig\n")
      message(FATAL_ERROR "${package}'s triggers are '${triggers}'")
    endif()
    if(NOT shlibs MATCHES "^libveskfs ${major} ${package} \\(>= ${VERSION}-[0-9]+\\)\n?$")
      message(FATAL_ERROR "${package}'s shlibs are '${shlibs}'")
    endif()
  else()
    if(NOT info MATCHES "\n Depends: ([^\n]*, )?${library_package} \\(= ${VERSION}-[0-9]+\\)")
      message(FATAL_ERROR "${package} does not depend on ${library_package} of its version:\n${info}")
    endif()
  endif()
  foreach(file copyright changelog.gz changelog.Debian.gz)
    holds("${listing}" ./usr/share/doc/${package}/${file} there)
    if(NOT there)
      message(FATAL_ERROR "${package} holds no /usr/share/doc/${package}/${file}:\n${listing}")
    endif()
  endforeach()
endforeach()

# Installed into a scratch root, with the system's package list so that dpkg
# checks the dependencies (libc6 and the others are there; each of ours on
# another of ours is checked for real).
set(root ${WORK_DIR}/root)
set(admin ${root}/var/lib/dpkg)
file(MAKE_DIRECTORY ${admin}/updates ${admin}/info ${admin}/triggers)
if(EXISTS /var/lib/dpkg/status)
  file(COPY_FILE /var/lib/dpkg/status ${admin}/status)
else()
  file(WRITE ${admin}/status "")
endif()
set(dpkg_root ${dpkg_tool} --root=${root} --force-not-root --force-script-chrootless)
run("dpkg --install" COMMAND ${dpkg_root} --install ${deb_files})
run("dpkg --status" COMMAND ${dpkg_root} --status ${packages} OUT_VAR status)
string(REGEX MATCHALL "Status: install ok installed" installed "${status}")
list(LENGTH installed found)
if(NOT found EQUAL 3)
  message(FATAL_ERROR "dpkg did not install the three packages:\n${status}")
endif()

# A system install: no RUNPATH in vesk, plain /usr paths in the .pc.
run("readelf -d" COMMAND readelf -d ${root}/usr/bin/vesk OUT_VAR dynamic)
if(dynamic MATCHES "RUNPATH|RPATH")
  message(FATAL_ERROR "the .deb's /usr/bin/vesk has a RUNPATH:\n${dynamic}")
endif()
file(READ ${root}/${multiarch}/pkgconfig/veskfs.pc pc)
if(NOT pc MATCHES "^prefix=/usr\n" OR NOT pc MATCHES "\nlibdir=/${multiarch}\n"
   OR NOT pc MATCHES "\nincludedir=/usr/include\n")
  message(FATAL_ERROR "the .deb's veskfs.pc names no plain /usr paths:\n${pc}")
endif()
set(ENV{LD_LIBRARY_PATH} ${root}/${multiarch})
run("the installed vesk" COMMAND ${root}/usr/bin/vesk --version OUT_VAR version)
if(NOT version STREQUAL "vesk ${VERSION}\n")
  message(FATAL_ERROR "the installed vesk --version printed '${version}'")
endif()

# The installed examples built against the installed packages, as a host
# project builds: the CMake package, found under the root and nowhere else ...
set(installed_examples ${root}/usr/share/doc/libveskfs-dev/examples)
build_with_package("the installed examples with the CMake package" ${installed_examples}
                   ${WORK_DIR}/deb-cmake ${root}/${multiarch}/cmake/veskfs -DCMAKE_BUILD_TYPE=Debug
                   -DCMAKE_C_COMPILER=${C_COMPILER} "-DCMAKE_C_FLAGS=${C_FLAGS}"
                   -DCMAKE_PREFIX_PATH=${root}/usr -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
                   -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
set(examples ${installed_examples})
expect_host("stub_read against the .deb (CMake package)" ${WORK_DIR}/deb-cmake/stub_read)
# ... and pkg-config, which puts the root before veskfs.pc's /usr paths.
find_program(make_tool NAMES make gmake)
find_program(pkg_config_tool pkg-config)
if(make_tool AND pkg_config_tool)
  set(ENV{PKG_CONFIG_LIBDIR} ${root}/${multiarch}/pkgconfig)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${root})
  file(MAKE_DIRECTORY ${WORK_DIR}/deb-make)
  run("make the installed examples with pkg-config"
      COMMAND ${make_tool} -f ${installed_examples}/Makefile CC=${C_COMPILER} "CFLAGS=${C_FLAGS}"
              stub_read
      WORKING_DIRECTORY ${WORK_DIR}/deb-make)
  unset(ENV{PKG_CONFIG_LIBDIR})
  unset(ENV{PKG_CONFIG_SYSROOT_DIR})
  expect_host("stub_read against the .deb (pkg-config)" ${WORK_DIR}/deb-make/stub_read)
else()
  message("make or pkg-config is not installed: no pkg-config build against the .deb")
endif()
unset(ENV{LD_LIBRARY_PATH})

# Removed, they leave nothing behind.
run("dpkg --remove" COMMAND ${dpkg_root} --remove veskfs-tools libveskfs-dev ${library_package})
file(GLOB_RECURSE left LIST_DIRECTORIES false RELATIVE ${root} ${root}/usr/*)
if(left)
  message(FATAL_ERROR "dpkg --remove left files behind: ${left}")
endif()

# lintian: no error and no warning (its overrides are in the packages, and
# each says why).
find_program(lintian_tool lintian)
if(lintian_tool)
  run("lintian" COMMAND ${lintian_tool} --no-cfg --fail-on error,warning --display-info
              ${deb_files}
      OUT_VAR lint)
  message("lintian:\n${lint}")
else()
  set(deb_lint_skipped TRUE)
endif()
