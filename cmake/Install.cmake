# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` puts on the system: the programs, their manual
# pages, the licence and the third-party notices and, with the window
# program, its desktop entry, icons, AppStream metadata and note file type.
# Every path follows CMAKE_INSTALL_PREFIX and DESTDIR.

include(GNUInstallDirs)

set(tallyleaf_data ${PROJECT_SOURCE_DIR}/data)
set(tallyleaf_generated ${PROJECT_BINARY_DIR}/data)

# The manual pages with this version in them. Tests on every platform read
# them to hold --help and the pages together.
foreach(program IN ITEMS tallyleaf tallyleaf-eval)
  configure_file(${tallyleaf_data}/${program}.1.in ${tallyleaf_generated}/${program}.1 @ONLY)
endforeach()

# Windows has its own folder layout and packages.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsPackage.cmake)
  return()
endif()

# scripts/package.sh turns this on for the Debian package's build.
option(TALLYLEAF_DEBIAN_PACKAGE "Install as the Debian package does" OFF)

set(tallyleaf_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/tallyleaf)
find_program(TALLYLEAF_GZIP gzip REQUIRED)

# tallyleaf_gzip(<input> <output>)
# Adds the build rule that compresses <input> the reproducible way: best
# compression, no name and no time stamp inside.
function(tallyleaf_gzip input output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${TALLYLEAF_GZIP} -9 -n -c ${input} > ${output}
    DEPENDS ${input}
    VERBATIM)
endfunction()

set(tallyleaf_programs tallyleaf-eval)
if(TARGET tallyleaf)
  list(PREPEND tallyleaf_programs tallyleaf)
endif()
install(TARGETS ${tallyleaf_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(tallyleaf_generated_files)
foreach(program IN LISTS tallyleaf_programs)
  tallyleaf_gzip(${tallyleaf_generated}/${program}.1 ${tallyleaf_generated}/${program}.1.gz)
  list(APPEND tallyleaf_generated_files ${tallyleaf_generated}/${program}.1.gz)
  install(FILES ${tallyleaf_generated}/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

tallyleaf_gzip(${tallyleaf_data}/debian/changelog ${tallyleaf_generated}/changelog.gz)
list(APPEND tallyleaf_generated_files ${tallyleaf_generated}/changelog.gz)
install(FILES ${tallyleaf_data}/debian/copyright ${tallyleaf_generated}/changelog.gz
    DESTINATION ${tallyleaf_doc_dir})

# The licence of Tallyleaf and the notices of the fonts and icons embedded in
# the window program, each with its licence text. A Debian system has the
# GPL's text already: the package's copyright file points at it.
if(NOT TALLYLEAF_DEBIAN_PACKAGE)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
      DESTINATION ${tallyleaf_doc_dir}/licenses RENAME GPL-3.0-or-later.txt)
endif()
# Qt's notice is for the Windows packages, which carry Qt's libraries.
install(DIRECTORY ${tallyleaf_data}/licenses/ DESTINATION ${tallyleaf_doc_dir}/licenses
    PATTERN qt EXCLUDE)

if(TALLYLEAF_DEBIAN_PACKAGE)
  # The compiler's version note is of no use in a stripped program.
  find_program(TALLYLEAF_OBJCOPY NAMES objcopy ${CMAKE_OBJCOPY} REQUIRED)
  foreach(program IN LISTS tallyleaf_programs)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${TALLYLEAF_OBJCOPY}\" --remove-section=.comment
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
            COMMAND_ERROR_IS_FATAL ANY)
      endif()")
  endforeach()
  install(FILES ${tallyleaf_data}/debian/lintian-overrides
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME tallyleaf)
endif()

if(TARGET tallyleaf)
  include(${CMAKE_CURRENT_LIST_DIR}/AppIcon.cmake)
  foreach(size IN LISTS TALLYLEAF_ICON_SIZES)
    set(folder icons/hicolor/${size}x${size}/apps)
    tallyleaf_render_icon(${size} ${tallyleaf_generated}/${folder}/${TALLYLEAF_APP_ID}.png)
    list(APPEND tallyleaf_generated_files ${tallyleaf_generated}/${folder}/${TALLYLEAF_APP_ID}.png)
    install(FILES ${tallyleaf_generated}/${folder}/${TALLYLEAF_APP_ID}.png
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/${folder})
  endforeach()
  install(FILES ${TALLYLEAF_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps)
  install(FILES ${tallyleaf_data}/${TALLYLEAF_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
  install(FILES ${tallyleaf_data}/${TALLYLEAF_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
  install(FILES ${tallyleaf_data}/${TALLYLEAF_APP_ID}.mime.xml
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/mime/packages RENAME ${TALLYLEAF_APP_ID}.xml)
endif()

add_custom_target(tallyleaf-data ALL DEPENDS ${tallyleaf_generated_files})

# The installed programs are run by these tests, so a cross build leaves them out.
if(TALLYLEAF_BUILD_TESTS AND NOT CMAKE_CROSSCOMPILING)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/install ${PROJECT_BINARY_DIR}/tests/install)
endif()
