# What `cmake --install` puts under the prefix, for hosts that build against
# veskfs:
#   include/veskfs.h
#   the shared library: lib/libveskfs.so.X.Y.Z with its SONAME link
#     libveskfs.so.X and the link libveskfs.so; on Windows bin/veskfs.dll and
#     its import library lib/libveskfs.dll.a
#   lib/cmake/veskfs/     the CMake package: find_package(veskfs CONFIG)
#                         gives the target veskfs::veskfs
#   lib/pkgconfig/veskfs.pc
#   bin/vesk              the command-line tool
#   on Windows also lib/veskfs.def (the DLL's exports) and lib/veskfs.lib, an
#     import library for the Microsoft linker made from the .def
#   the licence, the README, the changelog, docs/reference.md and the examples:
#     share/doc/veskfs/ (at the top on Windows, where an unpacked archive shows
#     them)
#   vesk's manual page (share/man/man1/vesk.1) and bash completion
#     (share/bash-completion/completions/vesk)
# The static library is the tests' way into the internals and is not installed.
#
# Each file belongs to one of three components, the three .deb packages
# (package.cmake): library (the shared library a host loads), development
# (header, link, CMake package, .pc, the docs and examples) and tools (vesk,
# its manual page and completion). The archives hold all three.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(veskfs_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/veskfs)

# The SONAME follows the major version: a host linked against 0.x keeps loading
# any later 0.x.
set_target_properties(veskfs PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR})
target_include_directories(veskfs PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
# The same name inside this build as from the installed package.
add_library(veskfs::veskfs ALIAS veskfs)

install(TARGETS veskfs EXPORT veskfsTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT library
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/include/veskfs.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT development)

if(WIN32)
  # veskfs.lib for hosts built with the Microsoft tools, made from the .def.
  # llvm-dlltool writes the short import members the Microsoft tools write
  # themselves: they link with the linker's defaults (32-bit /safeseh
  # included) and hold no path of this build. The MinGW dlltool's members are
  # code objects without the SEH mark, which a 32-bit link refuses unless given
  # /safeseh:no; it stands in when llvm-dlltool is missing, run inside the
  # build directory so that its symbol names hold no path.
  find_program(VESKFS_LLVM_DLLTOOL NAMES llvm-dlltool-14 llvm-dlltool
               DOC "llvm-dlltool, for the import library veskfs.lib")
  set(veskfs_msvc_import ${PROJECT_BINARY_DIR}/veskfs.lib)
  if(VESKFS_LLVM_DLLTOOL)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
      set(veskfs_dlltool_machine i386:x86-64)
    else()
      set(veskfs_dlltool_machine i386)
    endif()
    set(veskfs_dlltool_command ${VESKFS_LLVM_DLLTOOL} -m ${veskfs_dlltool_machine}
        -d ${VESKFS_DEF_FILE} -D veskfs.dll -l veskfs.lib)
  elseif(CMAKE_DLLTOOL)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      message(WARNING "llvm-dlltool not found: the 32-bit veskfs.lib is made by the MinGW "
                      "dlltool and links with the Microsoft linker only with /safeseh:no")
    endif()
    # It adds the leading '_' of 32-bit cdecl names itself.
    set(veskfs_dlltool_command ${CMAKE_DLLTOOL} --input-def ${VESKFS_DEF_FILE}
        --dllname veskfs.dll --output-lib veskfs.lib)
  else()
    message(FATAL_ERROR "llvm-dlltool (or the MinGW dlltool) is needed for veskfs.lib")
  endif()
  add_custom_command(OUTPUT ${veskfs_msvc_import}
    COMMAND ${veskfs_dlltool_command}
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    DEPENDS ${VESKFS_DEF_FILE}
    COMMENT "Making veskfs.lib from veskfs.def")
  add_custom_target(veskfs_msvc_import ALL DEPENDS ${veskfs_msvc_import})

  # A version resource in veskfs.dll and vesk.exe (cmake/version.rc.in), made
  # with the toolchain's windres and linked as one more object.
  if(NOT CMAKE_RC_COMPILER)
    find_program(CMAKE_RC_COMPILER NAMES windres REQUIRED)
  endif()
  set(veskfs_rc_debug "0")
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    set(veskfs_rc_debug "VS_FF_DEBUG")
  endif()
  foreach(veskfs_rc IN ITEMS "veskfs|veskfs.dll|VFT_DLL|veskfs file-access library"
                             "vesk|vesk.exe|VFT_APP|vesk, the veskfs command-line tool")
    string(REPLACE "|" ";" veskfs_rc "${veskfs_rc}")
    list(GET veskfs_rc 0 VESKFS_RC_NAME)
    list(GET veskfs_rc 1 VESKFS_RC_FILE)
    list(GET veskfs_rc 2 VESKFS_RC_TYPE)
    list(GET veskfs_rc 3 VESKFS_RC_DESCRIPTION)
    set(VESKFS_RC_FLAGS ${veskfs_rc_debug})
    set(veskfs_rc_source ${PROJECT_BINARY_DIR}/${VESKFS_RC_NAME}-version.rc)
    set(veskfs_rc_object ${PROJECT_BINARY_DIR}/${VESKFS_RC_NAME}-version.o)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/version.rc.in ${veskfs_rc_source} @ONLY)
    add_custom_command(OUTPUT ${veskfs_rc_object}
      COMMAND ${CMAKE_RC_COMPILER} -O coff -i ${veskfs_rc_source} -o ${veskfs_rc_object}
      DEPENDS ${veskfs_rc_source}
      COMMENT "Making the version resource of ${VESKFS_RC_FILE}")
    # Made here, linked in the target's own directory: a target of its own
    # runs the command before the link.
    add_custom_target(${VESKFS_RC_NAME}_version_resource DEPENDS ${veskfs_rc_object})
    add_dependencies(${VESKFS_RC_NAME} ${VESKFS_RC_NAME}_version_resource)
    target_sources(${VESKFS_RC_NAME} PRIVATE ${veskfs_rc_object})
  endforeach()
  install(FILES ${veskfs_msvc_import} ${VESKFS_DEF_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR}
          COMPONENT development)
  set(veskfs_doc_dir .)
else()
  set(veskfs_doc_dir ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/docs/reference.md
        DESTINATION ${veskfs_doc_dir} COMPONENT development)
# The examples as a host builds them against the installed library.
install(FILES ${PROJECT_SOURCE_DIR}/examples/stub_read.c ${PROJECT_SOURCE_DIR}/examples/plugin_host.c
              ${PROJECT_SOURCE_DIR}/examples/CMakeLists.txt ${PROJECT_SOURCE_DIR}/examples/Makefile
        DESTINATION ${veskfs_doc_dir}/examples COMPONENT development)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/data DESTINATION ${veskfs_doc_dir}/examples
        COMPONENT development)
# The SQLite VFS, which the examples' build files compile where SQLite is.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/sqlite_vfs
        DESTINATION ${veskfs_doc_dir}/examples COMPONENT development)
# vesk's manual page and bash completion.
install(FILES ${PROJECT_SOURCE_DIR}/docs/vesk.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT tools)
install(FILES ${PROJECT_SOURCE_DIR}/tools/completion/vesk.bash
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME vesk
        COMPONENT tools)

# The installed tool finds the installed library beside it, wherever the
# prefix is moved.
file(RELATIVE_PATH veskfs_bin_to_lib /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR})
if(APPLE)
  set_target_properties(vesk PROPERTIES INSTALL_RPATH "@loader_path/${veskfs_bin_to_lib}")
elseif(NOT WIN32)
  set_target_properties(vesk PROPERTIES INSTALL_RPATH "$ORIGIN/${veskfs_bin_to_lib}")
endif()
install(TARGETS vesk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)

install(EXPORT veskfsTargets
  NAMESPACE veskfs::
  FILE veskfsTargets.cmake
  DESTINATION ${veskfs_package_dir}
  COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/veskfsConfig.cmake.in
  ${PROJECT_BINARY_DIR}/veskfsConfig.cmake
  INSTALL_DESTINATION ${veskfs_package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/veskfsConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/veskfsConfig.cmake ${PROJECT_BINARY_DIR}/veskfsConfigVersion.cmake
  DESTINATION ${veskfs_package_dir} COMPONENT development)

# veskfs.pc names its directories relative to its own place (${pcfiledir}), so
# a prefix chosen at install time, or moved later, still works.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(VESKFS_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(VESKFS_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
  set(VESKFS_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
else()
  file(RELATIVE_PATH veskfs_pc_up /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" veskfs_pc_up "${veskfs_pc_up}")
  set(VESKFS_PC_PREFIX "\${pcfiledir}/${veskfs_pc_up}")
  set(VESKFS_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(VESKFS_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/veskfs.pc.in ${PROJECT_BINARY_DIR}/veskfs.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/veskfs.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)
