# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a scratch DESTDIR with prefix /usr and checks what
# arrives: exactly the expected files, programs that run, PNG icons of the
# size their folder names, compressed manual pages of this version, and a
# desktop entry and metadata that point at each other and at the icon.
#
# cmake -D BUILD_DIR=... -D ROOT=... -D VERSION=... -D APP_ID=... -D WITH_WINDOW=ON|OFF
#     [-D NEWS=NEWS.md] -P check_install.cmake

cmake_minimum_required(VERSION 3.25)

foreach(variable BUILD_DIR ROOT VERSION APP_ID WITH_WINDOW)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

set(failures)
macro(fail text)
  list(APPEND failures "${text}")
endmacro()

file(REMOVE_RECURSE ${ROOT})
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${ROOT} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${output}")
endif()

set(icon_sizes 16 24 32 48 64 128 256)
set(expected
    usr/bin/tallyleaf-eval
    usr/share/man/man1/tallyleaf-eval.1.gz
    usr/share/doc/tallyleaf/copyright
    usr/share/doc/tallyleaf/changelog.gz
    usr/share/doc/tallyleaf/licenses/GPL-3.0-or-later.txt
    usr/share/doc/tallyleaf/licenses/DejaVu-Sans.txt
    usr/share/doc/tallyleaf/licenses/Roboto-Medium.txt
    usr/share/doc/tallyleaf/licenses/Material-Icons.txt)
if(WITH_WINDOW)
  list(APPEND expected
      usr/bin/tallyleaf
      usr/share/man/man1/tallyleaf.1.gz
      usr/share/applications/${APP_ID}.desktop
      usr/share/metainfo/${APP_ID}.metainfo.xml
      usr/share/mime/packages/${APP_ID}.xml
      usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg)
  foreach(size IN LISTS icon_sizes)
    list(APPEND expected usr/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
  endforeach()
endif()

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${ROOT} ${ROOT}/*)
foreach(path IN LISTS expected)
  if(NOT EXISTS ${ROOT}/${path})
    fail("missing: /${path}")
  endif()
endforeach()
foreach(path IN LISTS installed)
  if(NOT path IN_LIST expected)
    fail("not expected: /${path}")
  endif()
endforeach()

# The programs are executable; tallyleaf-eval runs from its installed place.
foreach(path IN LISTS expected)
  if(path MATCHES "^usr/bin/" AND EXISTS ${ROOT}/${path})
    execute_process(COMMAND test -x ${ROOT}/${path} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      fail("not executable: /${path}")
    endif()
  endif()
endforeach()
if(EXISTS ${ROOT}/usr/bin/tallyleaf-eval)
  execute_process(COMMAND ${ROOT}/usr/bin/tallyleaf-eval --version OUTPUT_VARIABLE output RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT output STREQUAL "tallyleaf-eval ${VERSION}\n")
    fail("installed tallyleaf-eval --version gave status ${status} and \"${output}\"")
  endif()
  file(WRITE ${ROOT}.note "price = 120\ntax = price * 20%\n$1 + $2")
  execute_process(COMMAND ${ROOT}/usr/bin/tallyleaf-eval ${ROOT}.note OUTPUT_VARIABLE output RESULT_VARIABLE status)
  file(REMOVE ${ROOT}.note)
  if(NOT status EQUAL 0 OR NOT output STREQUAL "120\n24\n144\n")
    fail("installed tallyleaf-eval on a note gave status ${status} and \"${output}\"")
  endif()
endif()

if(WITH_WINDOW AND EXISTS ${ROOT}/usr/bin/tallyleaf)
  execute_process(COMMAND ${ROOT}/usr/bin/tallyleaf --version OUTPUT_VARIABLE output RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT output MATCHES "^tallyleaf ${VERSION}\n$")
    fail("installed tallyleaf --version gave status ${status} and \"${output}\"")
  endif()
endif()

# The newest version in the list of user-visible changes is this one.
if(DEFINED NEWS)
  file(STRINGS ${NEWS} headings REGEX "^## ")
  list(GET headings 0 newest)
  if(NOT newest MATCHES "^## ${VERSION} ")
    fail("the newest entry of ${NEWS} is \"${newest}\", not ${VERSION}")
  endif()
endif()

# Manual pages: gzip data holding a roff page of this version.
foreach(path IN LISTS expected)
  if(path MATCHES "/man1/(.*)\\.1\\.gz$" AND EXISTS ${ROOT}/${path})
    set(program ${CMAKE_MATCH_1})
    file(READ ${ROOT}/${path} magic LIMIT 2 HEX)
    execute_process(COMMAND gzip -dc ${ROOT}/${path} OUTPUT_VARIABLE page RESULT_VARIABLE status)
    string(TOUPPER "${program}" title)
    if(NOT magic STREQUAL "1f8b" OR NOT status EQUAL 0)
      fail("not gzip data: /${path}")
    elseif(NOT page MATCHES "^\\.TH ${title} 1 [^\n]*\"Tallyleaf ${VERSION}\"")
      fail("/${path} does not start with the title line of ${program} ${VERSION}")
    elseif(page MATCHES "@[A-Z_]+@")
      fail("/${path} has an unreplaced placeholder")
    endif()
  endif()
endforeach()

# The package changelog's latest entry is this version.
set(changelog ${ROOT}/usr/share/doc/tallyleaf/changelog.gz)
if(EXISTS ${changelog})
  execute_process(COMMAND gzip -dc ${changelog} OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT text MATCHES "^tallyleaf \\(${VERSION}\\) ")
    fail("the latest entry of /usr/share/doc/tallyleaf/changelog.gz is not ${VERSION}")
  endif()
endif()

# The licence is the GPL version 3, and each notice names the font file it
# covers, carries a copyright line and the full text of its licence.
set(licenses ${ROOT}/usr/share/doc/tallyleaf/licenses)
if(EXISTS ${licenses}/GPL-3.0-or-later.txt)
  file(READ ${licenses}/GPL-3.0-or-later.txt text)
  if(NOT text MATCHES "^ +GNU GENERAL PUBLIC LICENSE\n +Version 3, ")
    fail("/usr/share/doc/tallyleaf/licenses/GPL-3.0-or-later.txt is not the GPL version 3")
  endif()
endif()
foreach(notice
    "DejaVu-Sans.txt|DejaVuSans.ttf|Bitstream Vera Fonts Copyright"
    "Roboto-Medium.txt|Roboto-Medium.ttf|TERMS AND CONDITIONS FOR USE, REPRODUCTION"
    "Material-Icons.txt|MaterialIcons-Regular.ttf|TERMS AND CONDITIONS FOR USE, REPRODUCTION")
  string(REPLACE "|" ";" notice "${notice}")
  list(GET notice 0 name)
  list(GET notice 1 font)
  list(GET notice 2 licence)
  if(EXISTS ${licenses}/${name})
    file(READ ${licenses}/${name} text)
    string(FIND "${text}" "${font}" at_font)
    string(FIND "${text}" "${licence}" at_licence)
    if(at_font LESS 0 OR at_licence LESS 0 OR NOT text MATCHES "\nCopyright ")
      fail("/usr/share/doc/tallyleaf/licenses/${name} does not name ${font} with its copyright and licence")
    endif()
  endif()
endforeach()

if(WITH_WINDOW)
  # PNG icons: the width and height in the header match the folder's size.
  foreach(size IN LISTS icon_sizes)
    set(png ${ROOT}/usr/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
    if(EXISTS ${png})
      file(READ ${png} header LIMIT 24 HEX)
      string(SUBSTRING "${header}" 0 16 signature)
      string(SUBSTRING "${header}" 32 8 width)
      string(SUBSTRING "${header}" 40 8 height)
      math(EXPR expected_hex "${size}" OUTPUT_FORMAT HEXADECIMAL)
      string(REGEX REPLACE "^0x" "" expected_hex "${expected_hex}")
      string(LENGTH "${expected_hex}" digits)
      math(EXPR padding "8 - ${digits}")
      string(REPEAT "0" ${padding} zeros)
      string(TOLOWER "${zeros}${expected_hex}" expected_hex)
      if(NOT signature STREQUAL "89504e470d0a1a0a")
        fail("not a PNG file: ${png}")
      elseif(NOT width STREQUAL expected_hex OR NOT height STREQUAL expected_hex)
        fail("${png} is 0x${width} by 0x${height} pixels, not ${size}")
      endif()
    endif()
  endforeach()

  # The desktop entry starts the installed program, names the installed icon,
  # and the metadata launches that entry.
  set(desktop ${ROOT}/usr/share/applications/${APP_ID}.desktop)
  set(metainfo ${ROOT}/usr/share/metainfo/${APP_ID}.metainfo.xml)
  if(EXISTS ${desktop} AND EXISTS ${metainfo})
    file(STRINGS ${desktop} exec REGEX "^Exec=")
    file(STRINGS ${desktop} icon REGEX "^Icon=")
    if(NOT exec MATCHES "^Exec=([^ ]+) %f$" OR NOT EXISTS ${ROOT}/usr/bin/${CMAKE_MATCH_1})
      fail("the desktop entry's ${exec} does not start an installed program with a file")
    endif()
    if(NOT icon STREQUAL "Icon=${APP_ID}")
      fail("the desktop entry's ${icon} is not the installed icon ${APP_ID}")
    endif()
    file(READ ${metainfo} metadata)
    if(NOT metadata MATCHES "<id>${APP_ID}</id>")
      fail("the metadata's id is not ${APP_ID}")
    endif()
    if(NOT metadata MATCHES "<launchable type=\"desktop-id\">${APP_ID}\\.desktop</launchable>")
      fail("the metadata does not launch ${APP_ID}.desktop")
    endif()
    if(NOT metadata MATCHES "<release version=\"${VERSION}\"")
      fail("the metadata has no release ${VERSION}")
    endif()
  endif()
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "install into ${ROOT}:\n  ${text}")
endif()
list(LENGTH installed count)
message(STATUS "install into ${ROOT}: ${count} files, all as expected")
