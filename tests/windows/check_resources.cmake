# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the resources linked into a Windows program by decompiling them from
# the .exe with windres: the icon group and its sizes, the version strings and
# the manifest.
#   cmake -DEXE=<program.exe> -DWINDRES=<windres> -DVERSION=<x.y.z>
#         -DNAME=<program name> [-DICON=ON] -P check_resources.cmake
cmake_policy(VERSION 3.25)

execute_process(COMMAND ${WINDRES} -i ${EXE} -O rc
    OUTPUT_VARIABLE rc RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${WINDRES} cannot read the resources of ${EXE}: ${error}")
endif()

set(failures)
function(fail text)
  set(failures ${failures} "${text}" PARENT_SCOPE)
endfunction()

# Resources of each type, counted by their headers ("1 3 /* RT_ICON */").
foreach(type RT_ICON RT_GROUP_ICON RT_MANIFEST)
  string(REGEX MATCHALL "\n[0-9]+ [0-9]+ /\\* ${type} \\*/" found "${rc}")
  list(LENGTH found count_${type})
endforeach()
string(REGEX MATCHALL "\n[0-9]+ VERSIONINFO" found "${rc}")
list(LENGTH found versions)
if(NOT versions EQUAL 1)
  fail("expected one version resource, found ${versions}")
endif()
if(NOT count_RT_MANIFEST EQUAL 1)
  fail("expected exactly one manifest, found ${count_RT_MANIFEST}")
endif()

# The version strings.
foreach(pair "ProductName|Tallyleaf" "ProductVersion|${VERSION}" "FileVersion|${VERSION}"
             "OriginalFilename|${NAME}.exe" "InternalName|${NAME}")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 key)
  list(GET pair 1 value)
  if(rc MATCHES "VALUE \"${key}\", \"([^\"]*)\"")
    if(NOT CMAKE_MATCH_1 STREQUAL value)
      fail("version string ${key} is '${CMAKE_MATCH_1}', expected '${value}'")
    endif()
  else()
    fail("no version string ${key}")
  endif()
endforeach()
foreach(key FileDescription LegalCopyright CompanyName)
  if(NOT rc MATCHES "VALUE \"${key}\", \"[^\"]+\"")
    fail("no version string ${key}")
  endif()
endforeach()
string(REGEX REPLACE "^([0-9]+)\\.([0-9]+)\\.([0-9]+).*" "\\1, \\2, \\3, 0" numbers "${VERSION}")
if(NOT rc MATCHES "FILEVERSION ${numbers}\n")
  fail("FILEVERSION is not ${numbers}")
endif()

# The manifest.
string(FIND "${rc}" "/* RT_MANIFEST */" at)
string(SUBSTRING "${rc}" ${at} -1 manifest)
foreach(setting
    ">PerMonitorV2</dpiAwareness>"
    ">UTF-8</activeCodePage>"
    "<supportedOS Id=\"\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"\"/>"
    "name=\"\"Microsoft.Windows.Common-Controls\"\" version=\"\"6.0.0.0\"\"")
  string(FIND "${manifest}" "${setting}" found)
  if(found EQUAL -1)
    fail("the manifest lacks ${setting}")
  endif()
endforeach()

# The icon: one group whose elements are 16 to 256 px (256 is stored as 0),
# each element an icon resource.
if(ICON)
  if(NOT count_RT_GROUP_ICON EQUAL 1)
    fail("expected one icon group, found ${count_RT_GROUP_ICON}")
  endif()
  string(REGEX MATCHALL "\"\\\\([0-7]+)\\\\[0-7]+\\\\000\\\\000\", 1, 32," elements "${rc}")
  set(sizes)
  foreach(element IN LISTS elements)
    string(REGEX REPLACE "^\"\\\\([0-7])([0-7])([0-7]).*" "\\1;\\2;\\3" digits "${element}")
    list(GET digits 0 a)
    list(GET digits 1 b)
    list(GET digits 2 c)
    math(EXPR size "${a} * 64 + ${b} * 8 + ${c}")
    if(size EQUAL 0)
      set(size 256)
    endif()
    list(APPEND sizes ${size})
  endforeach()
  list(SORT sizes COMPARE NATURAL)
  if(NOT sizes STREQUAL "16;24;32;48;64;128;256")
    fail("the icon's sizes are '${sizes}', expected 16 to 256 px")
  endif()
  list(LENGTH sizes images)
  if(NOT count_RT_ICON EQUAL images)
    fail("the icon group lists ${images} images but the program holds ${count_RT_ICON}")
  endif()
elseif(count_RT_ICON GREATER 0 OR count_RT_GROUP_ICON GREATER 0)
  fail("expected no icon")
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${EXE}:\n  ${text}")
endif()
message("${EXE}: icon, version information and manifest as expected")
