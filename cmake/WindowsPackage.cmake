# SPDX-License-Identifier: GPL-3.0-or-later
# What a Windows build installs and packs: one flat folder with the two
# programs, the Qt DLLs and the platform plugin they load, the C and C++
# runtime DLLs that Qt's DLLs need, the licence texts and a README.txt.
# `cpack` in the build folder (or the `package` target) makes from it
#   tallyleaf-<version>-windows-x64.zip  the portable folder, and
#   tallyleaf-<version>-windows-x64.exe  an installer (NSIS): Start menu entry,
#       uninstaller, an entry in the installed programs with icon and version,
#       and .note files opened by Tallyleaf.

set(tallyleaf_programs tallyleaf-eval)
if(TARGET tallyleaf)
  list(PREPEND tallyleaf_programs tallyleaf)
endif()
install(TARGETS ${tallyleaf_programs} RUNTIME DESTINATION .)

if(TARGET tallyleaf)
  # Qt's targets, for this directory too.
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
  # Only what the program loads: the Fusion style is part of Qt6Widgets, and
  # the icons are PNG, which Qt6Gui reads itself.
  install(FILES $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets> DESTINATION .)
  install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
  if(MINGW)
    # mingw-w64: the runtimes of the compiler that built Qt's DLLs (the
    # programs link theirs statically), stripped of their debugging symbols.
    set(runtime ${PROJECT_BINARY_DIR}/windows/runtime)
    set(stripped)
    foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
          OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
        message(FATAL_ERROR "${CMAKE_CXX_COMPILER} knows no ${dll}")
      endif()
      file(REAL_PATH "${path}" path)
      add_custom_command(
        OUTPUT ${runtime}/${dll}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${runtime}
        COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${runtime}/${dll} ${path}
        DEPENDS ${path}
        VERBATIM)
      list(APPEND stripped ${runtime}/${dll})
    endforeach()
    add_custom_target(tallyleaf-windows-runtime ALL DEPENDS ${stripped})
    install(FILES ${stripped} DESTINATION .)
  endif()

  # Qt's licence texts, from the build machine (Debian's base-files).
  foreach(licence LGPL-3 GPL-3)
    find_file(TALLYLEAF_LICENCE_${licence} ${licence} PATHS /usr/share/common-licenses
        NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(TALLYLEAF_LICENCE_${licence})
      install(FILES ${TALLYLEAF_LICENCE_${licence}} DESTINATION licenses/qt RENAME ${licence}.txt)
    else()
      message(WARNING "No ${licence} licence text in /usr/share/common-licenses: the packages lack it")
    endif()
  endforeach()
endif()

# GMP and MPFR, linked statically into both programs: each library's notice
# and its own licence texts, from the folder pkg-config finds it in (the one
# scripts/windows-mpfr.sh provides). The notice names the Debian source the
# library was built from, so a library of another version stops the build
# here until the notice says so too.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TALLYLEAF_WINDOWS_MATH REQUIRED gmp mpfr)
pkg_get_variable(tallyleaf_math_prefix mpfr prefix)
file(REAL_PATH "${tallyleaf_math_prefix}" tallyleaf_math_prefix)
foreach(entry
    "GMP|gmp|2:6.2.1+dfsg1-1.1|the GNU Multiple Precision Arithmetic Library|GMP-COPYING.LESSERv3|GMP-COPYINGv3"
    "MPFR|mpfr4|4.2.0-1|the multiple-precision floating-point library with correct rounding|MPFR-COPYING.LESSER|MPFR-COPYING")
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 library)
  list(GET entry 1 source)
  list(GET entry 2 debian_version)
  list(GET entry 3 what)
  list(GET entry 4 lesser)
  list(GET entry 5 general)
  string(TOLOWER ${library} name)
  set(version ${TALLYLEAF_WINDOWS_MATH_${name}_VERSION})
  string(REGEX REPLACE "^[0-9]+:|[+-].*$" "" debian_upstream "${debian_version}")
  if(NOT version STREQUAL debian_upstream)
    message(FATAL_ERROR "${library} ${version} found in ${tallyleaf_math_prefix}, but its notice names "
        "Debian's ${source} ${debian_version}: change the notice in ${CMAKE_CURRENT_LIST_FILE}")
  endif()
  string(REPLACE ":" "%3A" debian_version_url "${debian_version}")
  string(REPLACE "+" "%2B" debian_version_url "${debian_version_url}")
  file(STRINGS ${tallyleaf_math_prefix}/include/${name}.h copyright REGEX "^(Copyright|Contributed by) ")
  list(JOIN copyright "\n" copyright)
  if(NOT copyright MATCHES "^Copyright ")
    message(FATAL_ERROR "${tallyleaf_math_prefix}/include/${name}.h names no copyright")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/data/windows/NOTICE-gmp-mpfr.txt.in
      ${PROJECT_BINARY_DIR}/windows/licenses/${name}/NOTICE.txt @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/windows/licenses/${name}/NOTICE.txt DESTINATION licenses/${name})
  foreach(text lesser general)
    if(NOT EXISTS ${tallyleaf_math_prefix}/licenses/${${text}})
      message(FATAL_ERROR "${tallyleaf_math_prefix}/licenses has no ${${text}}: the packages would lack it")
    endif()
  endforeach()
  install(FILES ${tallyleaf_math_prefix}/licenses/${lesser} DESTINATION licenses/${name} RENAME LGPL-3.txt)
  install(FILES ${tallyleaf_math_prefix}/licenses/${general} DESTINATION licenses/${name} RENAME GPL-3.txt)
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION licenses RENAME GPL-3.0-or-later.txt)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/licenses/ DESTINATION licenses)
configure_file(${PROJECT_SOURCE_DIR}/data/windows/README.txt.in ${PROJECT_BINARY_DIR}/windows/README.txt @ONLY NEWLINE_STYLE CRLF)
# The installer's licence page: Tallyleaf's licence and Qt's, then the GPL.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE TALLYLEAF_GPL_TEXT)
configure_file(${PROJECT_SOURCE_DIR}/data/windows/LICENSE.txt.in ${PROJECT_BINARY_DIR}/windows/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_BINARY_DIR}/windows/LICENSE.txt)
install(FILES ${PROJECT_BINARY_DIR}/windows/README.txt DESTINATION .)

set(CPACK_PACKAGE_NAME tallyleaf)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tallyleaf developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Calculator notepad: the value of every line beside it")
set(CPACK_PACKAGE_FILE_NAME tallyleaf-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Tallyleaf)
# One entry in the installed programs whatever the version, so a new version
# replaces the old one.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Tallyleaf)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR ZIP)
# The NSIS commands below hold quotes and backslashes that must reach the
# script as written.
set(CPACK_VERBATIM_VARIABLES ON)

if(TARGET tallyleaf)
  find_program(TALLYLEAF_MAKENSIS makensis NO_CMAKE_FIND_ROOT_PATH)
  if(TALLYLEAF_MAKENSIS)
    list(APPEND CPACK_GENERATOR NSIS)
  else()
    message(STATUS "makensis not found (Debian package nsis): no Windows installer")
  endif()
  set(CPACK_NSIS_EXECUTABLE ${TALLYLEAF_MAKENSIS})
  # The installer's title, with the version; the Start menu folder and the
  # installed programs entry without it.
  set(CPACK_NSIS_PACKAGE_NAME "Tallyleaf ${PROJECT_VERSION}")
  set(CPACK_NSIS_DISPLAY_NAME "Tallyleaf")
  # The last page offers to start the program.
  set(CPACK_NSIS_MUI_FINISHPAGE_RUN tallyleaf.exe)
  set(CPACK_NSIS_DEFINES [=[
  !define MUI_STARTMENUPAGE_DEFAULTFOLDER "Tallyleaf"
  !define MUI_FINISHPAGE_RUN_TEXT "&Run Tallyleaf"
]=])
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
  set(CPACK_NSIS_MODIFY_PATH OFF)
  get_target_property(ico tallyleaf TALLYLEAF_ICO)
  set(CPACK_NSIS_MUI_ICON ${ico})
  set(CPACK_NSIS_MUI_UNIICON ${ico})
  set(CPACK_NSIS_INSTALLED_ICON_NAME tallyleaf.exe)
  # The Start menu entry.
  set(CPACK_PACKAGE_EXECUTABLES tallyleaf Tallyleaf)
  set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
  # .note files open in Tallyleaf; the uninstaller takes the type away again
  # and tells the shell both times.
  set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS [=[
  WriteRegStr SHCTX "Software\Classes\.note" "" "Tallyleaf.Note"
  WriteRegStr SHCTX "Software\Classes\Tallyleaf.Note" "" "Tallyleaf note"
  WriteRegStr SHCTX "Software\Classes\Tallyleaf.Note\DefaultIcon" "" "$INSTDIR\tallyleaf.exe,0"
  WriteRegStr SHCTX "Software\Classes\Tallyleaf.Note\shell\open\command" "" '"$INSTDIR\tallyleaf.exe" "%1"'
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
]=])
  set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS [=[
  ReadRegStr $0 SHCTX "Software\Classes\.note" ""
  StrCmp $0 "Tallyleaf.Note" 0 +2
  DeleteRegKey SHCTX "Software\Classes\.note"
  DeleteRegKey SHCTX "Software\Classes\Tallyleaf.Note"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
]=])

  # CPack takes NSIS.template.in from CMAKE_MODULE_PATH: the project's
  # template around CMake's own script, without its byte order mark.
  set(stock ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in)
  file(READ ${stock} bom LIMIT 3 HEX)
  set(skip 0)
  if(bom STREQUAL "efbbbf")
    set(skip 3)
  endif()
  file(READ ${stock} TALLYLEAF_NSIS_STOCK_SCRIPT OFFSET ${skip})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/NSIS.template.in ${PROJECT_BINARY_DIR}/nsis/NSIS.template.in @ONLY)
  list(PREPEND CMAKE_MODULE_PATH ${PROJECT_BINARY_DIR}/nsis)
endif()

include(CPack)
