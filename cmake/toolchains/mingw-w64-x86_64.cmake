# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-compiles for Windows x64 with Debian's mingw-w64 (posix threads).
# The C and C++ runtimes and winpthread are linked statically, so the .exe
# files run on Windows, or under Wine, without any DLL next to them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TALLYLEAF_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TALLYLEAF_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALLYLEAF_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TALLYLEAF_MINGW_TRIPLE}-windres)

# Libraries and packages for the target come from the mingw-w64 root and from
# the folders given in CMAKE_FIND_ROOT_PATH (Qt for Windows, for example).
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${TALLYLEAF_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# GMP and MPFR for Windows (scripts/windows-mpfr.sh): TALLYLEAF_WINDOWS_MPFR
# names their folder, whose lib/pkgconfig pkg-config reads. pkg-config reads
# no other folder but the mingw-w64 root's, so the build machine's own
# libraries never reach a Windows program. The folder holds static libraries
# only, so the programs need no DLL of theirs.
set(TALLYLEAF_WINDOWS_MPFR "" CACHE PATH "GMP and MPFR for Windows, as scripts/windows-mpfr.sh provides them")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TALLYLEAF_WINDOWS_MPFR)
set(ENV{PKG_CONFIG_LIBDIR} /usr/${TALLYLEAF_MINGW_TRIPLE}/lib/pkgconfig)
if(TALLYLEAF_WINDOWS_MPFR)
  list(APPEND CMAKE_FIND_ROOT_PATH ${TALLYLEAF_WINDOWS_MPFR})
  set(ENV{PKG_CONFIG_LIBDIR} "${TALLYLEAF_WINDOWS_MPFR}/lib/pkgconfig:$ENV{PKG_CONFIG_LIBDIR}")
endif()
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
get_property(warned GLOBAL PROPERTY TALLYLEAF_WINDOWS_MPFR_WARNED)
if(NOT TALLYLEAF_WINDOWS_MPFR AND NOT PROJECT_NAME STREQUAL "CMAKE_TRY_COMPILE" AND NOT warned)
  set_property(GLOBAL PROPERTY TALLYLEAF_WINDOWS_MPFR_WARNED TRUE)
  message(WARNING "TALLYLEAF_WINDOWS_MPFR is not set: pkg-config finds no MPFR for Windows, which the engine "
      "needs. scripts/windows-mpfr.sh provides it: -DTALLYLEAF_WINDOWS_MPFR=$(bash scripts/windows-mpfr.sh)")
endif()
