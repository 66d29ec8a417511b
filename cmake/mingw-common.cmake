# Shared part of the MinGW-w64 toolchain files. The including file sets
# VESKFS_MINGW_TRIPLE (i686-w64-mingw32 or x86_64-w64-mingw32) first.
#
# The posix-threads compilers are used: GoogleTest does not build with the
# win32-threads ones. Everything is linked statically (libgcc, libstdc++,
# winpthread), so veskfs.dll and every executable import only KERNEL32.dll and
# msvcrt.dll and run without MinGW DLLs beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 6.1)

set(CMAKE_C_COMPILER ${VESKFS_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VESKFS_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VESKFS_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${VESKFS_MINGW_TRIPLE}-objdump CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${VESKFS_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Libraries built for Windows and installed outside the MinGW root (a host's
# -DCMAKE_PREFIX_PATH=/opt/veskfs-win32) are found too: each prefix is a root
# of its own, searched as it is.
foreach(veskfs_prefix IN LISTS CMAKE_PREFIX_PATH)
  list(APPEND CMAKE_FIND_ROOT_PATH ${veskfs_prefix})
endforeach()
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")

# Built programs run under Wine, each build with a Wine prefix of its own.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run;${CMAKE_BINARY_DIR}/wine-prefix")
