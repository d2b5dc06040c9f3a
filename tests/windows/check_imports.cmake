# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the DLLs that a Windows program imports, read from the .exe with
# objdump: no GMP or MPFR DLL (both are linked into the program), and no
# mingw-w64 library DLL (lib*.dll) but the runtimes the packages carry.
#   cmake -DEXE=<program.exe> -DOBJDUMP=<objdump> -P check_imports.cmake
cmake_policy(VERSION 3.25)

execute_process(COMMAND ${OBJDUMP} -p ${EXE}
    OUTPUT_VARIABLE dump RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} cannot read ${EXE}: ${error}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
list(TRANSFORM imports REPLACE "^DLL Name: " "")
if(NOT imports)
  message(FATAL_ERROR "${EXE} imports no DLL at all: objdump's output is not what this check reads")
endif()

set(carried libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
set(failures)
foreach(dll IN LISTS imports)
  string(TOLOWER "${dll}" lower)
  if(lower MATCHES "gmp|mpfr")
    list(APPEND failures "${dll} (GMP and MPFR are linked statically)")
  elseif(lower MATCHES "^lib.*\\.dll$" AND NOT lower IN_LIST carried)
    list(APPEND failures "${dll} (no package carries it)")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${EXE} imports:\n  ${text}")
endif()
list(JOIN imports ", " text)
message(STATUS "${EXE} imports ${text}")
