# Makes the release archives with CPack and uses them as someone who downloads
# them would: unpacks the archive and builds and runs a C host against the
# unpacked files alone. On Windows builds the .zip, its host built with the
# MinGW compiler twice (against the import library for the Microsoft linker and
# against the MinGW one) and run through the emulator; natively the .tar.gz,
# and the .deb packages (deb_packages.cmake). The test counts as skipped when
# only lintian is missing.
#
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DVERSION=...
#         -DCPACK=... -DC_COMPILER=... [-DC_FLAGS=...] [-DEMULATOR=a|b]
#         -DARCHIVE_NAME=... [-DBUILD_TYPE=...] [-DWIN32_BUILD=ON -DARCHIVE_SYSTEM=win32|win64]
#         [-DCLANG=... -DLLD_LINK=... -DLLVM_DLLTOOL=...] -P package_test.cmake
# With clang, lld-link and llvm-dlltool, a Windows archive's veskfs.lib is also
# linked as the Microsoft tools link it (msvc_host.c), with their defaults.
foreach(var BUILD_DIR SOURCE_DIR WORK_DIR VERSION CPACK C_COMPILER ARCHIVE_NAME)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "package_test.cmake needs -D${var}=...")
  endif()
endforeach()
string(REPLACE "|" ";" emulator "${EMULATOR}")
separate_arguments(c_flags UNIX_COMMAND "${C_FLAGS}")
set(examples ${SOURCE_DIR}/examples)
file(REMOVE_RECURSE ${WORK_DIR})
if(deb_lint_skipped)
  message("veskfs-lint-skipped: lintian is not installed, so the .deb packages are not linted "
          "(apt-get install lintian; .ci/run installs it)")
endif()
file(MAKE_DIRECTORY ${WORK_DIR}/out ${WORK_DIR}/unpacked ${WORK_DIR}/host)

include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)

# expect_files(DIR FILES...): each file is in DIR.
function(expect_files dir)
  foreach(file IN LISTS ARGN)
    if(NOT EXISTS ${dir}/${file})
      file(GLOB_RECURSE present RELATIVE ${dir} ${dir}/*)
      message(FATAL_ERROR "the archive holds no ${file}; it holds:\n${present}")
    endif()
  endforeach()
endfunction()

# The host: examples/stub_read.c, which mounts app: on the example data and
# prints a level through a stream stub.
function(expect_host step program)
  run("${step}" COMMAND ${emulator} ${program} data WORKING_DIRECTORY ${examples} OUT_VAR out)
  string(REPLACE "\r\n" "\n" out "${out}")
  string(FIND "${out}" "level 1: a short corridor\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${step}: the host printed\n${out}")
  endif()
endfunction()

# msvc_host(ROOT): msvc_host.c compiled by clang in its cl mode and linked by
# lld-link against ROOT/lib/veskfs.lib with the linker's defaults, then run.
function(msvc_host root)
  set(dir ${WORK_DIR}/msvc)
  file(MAKE_DIRECTORY ${dir})
  if(ARCHIVE_SYSTEM STREQUAL "win64")
    set(target x86_64-pc-windows-msvc)
    set(machine i386:x86-64)
    set(kernel32 "GetStdHandle\nWriteFile\nExitProcess\n")
  else()
    set(target i686-pc-windows-msvc)
    set(machine i386)
    set(kernel32 "GetStdHandle@4\nWriteFile@20\nExitProcess@4\n")
  endif()
  file(WRITE ${dir}/kernel32.def "LIBRARY kernel32.dll\nEXPORTS\n${kernel32}")
  run("kernel32.lib" COMMAND ${LLVM_DLLTOOL} -m ${machine} -k -d kernel32.def -l kernel32.lib
      WORKING_DIRECTORY ${dir})
  run("compile the Microsoft-style host"
      COMMAND ${CLANG} --driver-mode=cl --target=${target} /nologo /W4 /WX /GS- /Zl
              -I${root}/include /c /Fohost.obj -- ${CMAKE_CURRENT_LIST_DIR}/msvc_host.c
      WORKING_DIRECTORY ${dir})
  # A path that starts with '/' would be read as an option: veskfs.lib is
  # copied in.
  file(COPY ${root}/lib/veskfs.lib ${root}/bin/veskfs.dll DESTINATION ${dir})
  run("link it against lib/veskfs.lib, the linker's defaults"
      COMMAND ${LLD_LINK} /nologo /entry:mainCRTStartup /subsystem:console host.obj veskfs.lib
              kernel32.lib /out:host.exe
      WORKING_DIRECTORY ${dir})
  expect_host("the Microsoft-style host" ${dir}/host.exe)
endfunction()

# msvc_cmake_consumer(ROOT): the CMake package of ROOT found by a project that
# clang-cl configures: its imported library is lib/veskfs.lib. (Configured
# only: the Microsoft runtime a link would need is not on this machine; the
# link itself is msvc_host's.)
function(msvc_cmake_consumer root)
  if(ARCHIVE_SYSTEM STREQUAL "win64")
    set(target x86_64-pc-windows-msvc)
  else()
    set(target i686-pc-windows-msvc)
  endif()
  run("a CMake consumer in the Microsoft tools' mode"
      COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/msvc_consumer -B ${WORK_DIR}/msvc_consumer
              -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER=${CLANG_CL}
              -DCMAKE_C_COMPILER_TARGET=${target} -DCMAKE_LINKER=${LLD_LINK}
              -DCMAKE_C_COMPILER_WORKS=ON -DCMAKE_PREFIX_PATH=${root})
endfunction()

run("cpack" COMMAND ${CPACK} --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/out)

# The name says the version, the system and, for a build that is not Release,
# the build type.
set(expected_name veskfs-${VERSION}-${ARCHIVE_SYSTEM})
if(NOT WIN32_BUILD)
  cmake_host_system_information(RESULT processor QUERY OS_PLATFORM)
  set(expected_name veskfs-${VERSION}-Linux-${processor})
endif()
if(BUILD_TYPE AND NOT BUILD_TYPE STREQUAL "Release")
  string(APPEND expected_name -${BUILD_TYPE})
endif()
if(NOT ARCHIVE_NAME STREQUAL expected_name)
  message(FATAL_ERROR "the archive is named ${ARCHIVE_NAME}, not ${expected_name}")
endif()

if(WIN32_BUILD)
  set(name ${ARCHIVE_NAME})
  if(NOT EXISTS ${WORK_DIR}/out/${name}.zip)
    file(GLOB made ${WORK_DIR}/out/*)
    message(FATAL_ERROR "cpack made no ${name}.zip, but: ${made}")
  endif()
  run("unpack" COMMAND ${CMAKE_COMMAND} -E tar xf ${WORK_DIR}/out/${name}.zip
      WORKING_DIRECTORY ${WORK_DIR}/unpacked)
  set(root ${WORK_DIR}/unpacked/${name})
  expect_files(${root} bin/veskfs.dll bin/vesk.exe include/veskfs.h lib/libveskfs.dll.a
               lib/veskfs.lib lib/veskfs.def lib/cmake/veskfs/veskfsConfig.cmake
               lib/pkgconfig/veskfs.pc LICENSE README.md CHANGELOG.md reference.md
               examples/stub_read.c examples/data/levels/1.txt share/man/man1/vesk.1)
  # A Windows program finds its DLLs beside it.
  file(COPY ${root}/bin/veskfs.dll DESTINATION ${WORK_DIR}/host)
  foreach(import veskfs.lib libveskfs.dll.a)
    set(program ${WORK_DIR}/host/host-${import}.exe)
    run("build a host against lib/${import}"
        COMMAND ${C_COMPILER} ${c_flags} -I${root}/include ${examples}/stub_read.c -o ${program}
                ${root}/lib/${import})
    expect_host("the host linked against lib/${import}" ${program})
  endforeach()
  # The DLL and the tool say their version in a version resource.
  foreach(binary bin/veskfs.dll bin/vesk.exe)
    file(STRINGS ${root}/${binary} version ENCODING UTF-16LE REGEX "^${VERSION}$")
    file(STRINGS ${root}/${binary} names ENCODING UTF-16LE REGEX "^(FileVersion|ProductVersion)$")
    list(LENGTH names found)
    if(NOT version OR found LESS 2)
      message(FATAL_ERROR "${binary} has no version resource for ${VERSION}")
    endif()
  endforeach()
  # veskfs.lib is made the same in any build directory: it holds no path.
  string(MAKE_C_IDENTIFIER "${BUILD_DIR}" build_symbol)
  file(STRINGS ${root}/lib/veskfs.lib paths REGEX "${build_symbol}|${BUILD_DIR}")
  if(paths)
    message(FATAL_ERROR "lib/veskfs.lib holds the build's path: ${paths}")
  endif()
  if(CLANG AND LLD_LINK AND LLVM_DLLTOOL)
    msvc_host(${root})
    if(CLANG_CL)
      msvc_cmake_consumer(${root})
    endif()
  else()
    message("clang, lld-link or llvm-dlltool missing: no Microsoft-style link of lib/veskfs.lib")
  endif()
  run("the archive's vesk.exe" COMMAND ${emulator} ${root}/bin/vesk.exe --version OUT_VAR out)
else()
  set(name ${ARCHIVE_NAME})
  run("unpack" COMMAND ${CMAKE_COMMAND} -E tar xzf ${WORK_DIR}/out/${name}.tar.gz
      WORKING_DIRECTORY ${WORK_DIR}/unpacked)
  set(root ${WORK_DIR}/unpacked/${name})
  file(GLOB_RECURSE libraries RELATIVE ${root} ${root}/*libveskfs.so.${VERSION})
  list(LENGTH libraries found)
  if(NOT found EQUAL 1)
    message(FATAL_ERROR "the .tar.gz holds ${found} libveskfs.so.${VERSION}: ${libraries}")
  endif()
  get_filename_component(libdir ${libraries} DIRECTORY)
  expect_files(${root} bin/vesk include/veskfs.h ${libdir}/libveskfs.so
               ${libdir}/cmake/veskfs/veskfsConfig.cmake ${libdir}/pkgconfig/veskfs.pc
               share/doc/veskfs/LICENSE share/doc/veskfs/README.md share/doc/veskfs/CHANGELOG.md
               share/doc/veskfs/reference.md share/doc/veskfs/examples/stub_read.c
               share/man/man1/vesk.1 share/bash-completion/completions/vesk)
  set(program ${WORK_DIR}/host/host)
  run("build a host against the .tar.gz"
      COMMAND ${C_COMPILER} ${c_flags} -I${root}/include ${examples}/stub_read.c -o ${program}
              -L${root}/${libdir} -lveskfs)
  set(ENV{LD_LIBRARY_PATH} ${root}/${libdir})
  expect_host("the host built against the .tar.gz" ${program})
  run("the archive's vesk" COMMAND ${root}/bin/vesk --version OUT_VAR out)

  # The .deb packages: deb_packages.cmake.
  file(GLOB debs ${WORK_DIR}/out/*.deb)
  if(debs)
    include(${CMAKE_CURRENT_LIST_DIR}/deb_packages.cmake)
  else()
    message("cpack made no .deb (dpkg is not installed): the .deb packages are not looked at")
  endif()
endif()
string(REPLACE "\r\n" "\n" out "${out}")
if(NOT out STREQUAL "vesk ${VERSION}\n")
  message(FATAL_ERROR "the archive's vesk --version printed '${out}'")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
if(deb_lint_skipped)
  message("veskfs-lint-skipped: lintian is not installed, so the .deb packages are not linted "
          "(apt-get install lintian; .ci/run installs it)")
endif()
