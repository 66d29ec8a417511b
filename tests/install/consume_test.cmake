# Installs the build into a fresh prefix and builds the examples against what
# was installed, the two ways a host project would: with the CMake package
# (find_package(veskfs CONFIG)) and with a Makefile that asks pkg-config. Each
# program built is then run on the example data.
#
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DVERSION=...
#         -DC_COMPILER=... [-DC_FLAGS=...] [-DTOOLCHAIN_FILE=...]
#         [-DEMULATOR=a|b] [-DEXE_SUFFIX=.exe] [-DWIN32_BUILD=ON] -DLIBDIR=lib
#         -P consume_test.cmake
# Without make or pkg-config the test stops after the CMake half, with a
# message that CTest counts as a skip.
foreach(var BUILD_DIR SOURCE_DIR WORK_DIR VERSION C_COMPILER LIBDIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "consume_test.cmake needs -D${var}=...")
  endif()
endforeach()
string(REPLACE "|" ";" emulator "${EMULATOR}")

set(prefix ${WORK_DIR}/prefix)
set(examples ${SOURCE_DIR}/examples)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)

# expect_example(STEP PROGRAM ARGS...): the program's output on the example
# data holds the line that only a read of the file through the library gives.
function(expect_example step program line)
  run("${step}" COMMAND ${emulator} ${program} ${ARGN} WORKING_DIRECTORY ${examples} OUT_VAR out)
  string(REPLACE "\r\n" "\n" out "${out}")
  string(FIND "${out}" "${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${step}: no line '${line}' in\n${out}")
  endif()
endfunction()

run("install" COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# What the install puts where.
if(WIN32_BUILD)
  set(installed bin/veskfs.dll ${LIBDIR}/libveskfs.dll.a bin/vesk.exe)
else()
  set(installed ${LIBDIR}/libveskfs.so.${VERSION} ${LIBDIR}/libveskfs.so bin/vesk)
  string(REGEX MATCH "^[0-9]+" major "${VERSION}")
  list(APPEND installed ${LIBDIR}/libveskfs.so.${major})
endif()
list(APPEND installed include/veskfs.h ${LIBDIR}/cmake/veskfs/veskfsConfig.cmake
     ${LIBDIR}/cmake/veskfs/veskfsConfigVersion.cmake ${LIBDIR}/pkgconfig/veskfs.pc)
foreach(file IN LISTS installed)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "the install made no ${file}")
  endif()
endforeach()
file(GLOB_RECURSE static_libraries ${prefix}/*veskfs_static*)
if(static_libraries)
  message(FATAL_ERROR "the test-only static library was installed: ${static_libraries}")
endif()

# The installed tool runs from its new place and reports the version.
run("vesk --version" COMMAND ${emulator} ${prefix}/bin/vesk${EXE_SUFFIX} --version OUT_VAR out)
string(REPLACE "\r\n" "\n" out "${out}")
if(NOT out STREQUAL "vesk ${VERSION}\n")
  message(FATAL_ERROR "installed vesk --version printed '${out}', not 'vesk ${VERSION}'")
endif()

# 1. A CMake project: find_package(veskfs CONFIG REQUIRED) and veskfs::veskfs,
#    the package found in the prefix and nowhere else.
set(configure_args -DCMAKE_BUILD_TYPE=Debug
    -DCMAKE_C_COMPILER=${C_COMPILER} "-DCMAKE_C_FLAGS=${C_FLAGS}"
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
# The way the README gives, for cross builds with the project's toolchain
# files too (they take the prefix as a root of its own).
list(APPEND configure_args -DCMAKE_PREFIX_PATH=${prefix})
if(TOOLCHAIN_FILE)
  list(APPEND configure_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
endif()
build_with_package("with the CMake package" ${examples} ${WORK_DIR}/cmake-build
                   ${prefix}/${LIBDIR}/cmake/veskfs ${configure_args})

if(WIN32_BUILD)
  # Windows finds a program's DLLs beside it.
  file(COPY ${prefix}/bin/veskfs.dll DESTINATION ${WORK_DIR}/cmake-build)
  set(plugin_library veskfs.dll)
else()
  set(plugin_library ${prefix}/${LIBDIR}/libveskfs.so.${major})
endif()
expect_example("stub_read (CMake package)" ${WORK_DIR}/cmake-build/stub_read${EXE_SUFFIX}
               "level 1: a short corridor" data)
expect_example("plugin_host (CMake package)" ${WORK_DIR}/cmake-build/plugin_host${EXE_SUFFIX}
               "first line of app:readme.txt: Example data for veskfs." ${plugin_library} data)

# 2. A Makefile that asks pkg-config. The Windows builds stop here: their
#    pkg-config would be the cross one of a MinGW installation.
if(WIN32_BUILD)
  message("Windows build: the pkg-config build is not tried")
  file(REMOVE_RECURSE ${WORK_DIR})
  return()
endif()
find_program(make_tool NAMES make gmake)
find_program(pkg_config_tool pkg-config)
if(NOT make_tool OR NOT pkg_config_tool)
  message(FATAL_ERROR "veskfs-consume-skipped: make or pkg-config is not installed")
endif()
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
run("pkg-config --modversion" COMMAND ${pkg_config_tool} --modversion veskfs OUT_VAR out)
if(NOT out STREQUAL "${VERSION}\n")
  message(FATAL_ERROR "veskfs.pc says version '${out}', not '${VERSION}'")
endif()
file(MAKE_DIRECTORY ${WORK_DIR}/make-build)
run("make with pkg-config"
    COMMAND ${make_tool} -f ${examples}/Makefile CC=${C_COMPILER} "CFLAGS=${C_FLAGS}"
    WORKING_DIRECTORY ${WORK_DIR}/make-build)
# The library is not in a place the loader searches by itself.
set(ENV{LD_LIBRARY_PATH} ${prefix}/${LIBDIR})
expect_example("stub_read (pkg-config)" ${WORK_DIR}/make-build/stub_read
               "level 1: a short corridor" data)
expect_example("plugin_host (pkg-config)" ${WORK_DIR}/make-build/plugin_host
               "first line of app:readme.txt: Example data for veskfs." libveskfs.so.${major}
               data)


# 3. The README's own example, run as the README writes it: its Makefile, its
#    first program as main.c, and its command with the prefix put in place of
#    /opt/veskfs, run by the shell with no PKG_CONFIG_PATH set beforehand.
file(READ ${SOURCE_DIR}/README.md readme)
string(REGEX MATCH "```make\n([^`]*)```" found "${readme}")
set(readme_makefile "${CMAKE_MATCH_1}")
string(REGEX MATCH "```c\n(#include <veskfs.h>[^`]*int main[^`]*)```" found "${readme}")
set(readme_program "${CMAKE_MATCH_1}")
string(REGEX MATCH "\n(PKG_CONFIG_PATH=/opt/veskfs/lib/pkgconfig make)\n" found "${readme}")
set(readme_command "${CMAKE_MATCH_1}")
if(NOT readme_makefile OR NOT readme_program OR NOT readme_command)
  message(FATAL_ERROR "README.md has no Makefile, first program or pkg-config make command")
endif()
file(MAKE_DIRECTORY ${WORK_DIR}/readme-build)
file(WRITE ${WORK_DIR}/readme-build/Makefile "${readme_makefile}")
file(WRITE ${WORK_DIR}/readme-build/main.c "${readme_program}")
string(REPLACE "/opt/veskfs/lib/pkgconfig" "${prefix}/${LIBDIR}/pkgconfig" command
       "${readme_command}")
unset(ENV{PKG_CONFIG_PATH})
find_program(sh_tool sh REQUIRED)
# The compiler and its flags (the sanitizers' in such a build) come from the
# environment, which the README's Makefile adds to.
set(ENV{CC} ${C_COMPILER})
set(ENV{CFLAGS} "${C_FLAGS}")
run("the README's make command" COMMAND ${sh_tool} -c "${command}"
    WORKING_DIRECTORY ${WORK_DIR}/readme-build)
# The first program reads examples/data from the top of the sources.
run("the README's first program" COMMAND ${WORK_DIR}/readme-build/mygame
    WORKING_DIRECTORY ${SOURCE_DIR} OUT_VAR out)
string(FIND "${out}" "level 1: a short corridor" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the README's first program printed\n${out}")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
