# SPDX-License-Identifier: GPL-3.0-or-later
# Windows resources of the programs: version information and an application
# manifest for each, and the application icon for the window program, as an
# .ico with every size of TALLYLEAF_ICON_SIZES made at build time from the
# SVG (rsvg-convert renders each size, ImageMagick's convert packs them).

include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/AppIcon.cmake)

# tallyleaf_add_windows_resources(<target> DESCRIPTION <text> [ICON])
function(tallyleaf_add_windows_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "ICON" "DESCRIPTION" "")
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/windows-resources/${target})
  set(TALLYLEAF_RC_NAME ${target})
  set(TALLYLEAF_RC_DESCRIPTION "${arg_DESCRIPTION}")
  set(TALLYLEAF_RC_VERSION_DOTS ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
  set(TALLYLEAF_RC_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
  set(TALLYLEAF_RC_MANIFEST ${folder}/${target}.manifest)
  set(depends ${TALLYLEAF_RC_MANIFEST})
  set(TALLYLEAF_RC_ICON "")
  if(arg_ICON)
    # A build tool: run on the build machine, never from the target's root.
    find_program(TALLYLEAF_ICO_CONVERT NAMES convert-im6.q16 convert magick
        PATHS /usr/bin NO_CMAKE_FIND_ROOT_PATH REQUIRED
        DOC "ImageMagick's convert, which packs the icon's PNG sizes into one .ico")
    set(ico ${folder}/${target}.ico)
    set(pngs)
    foreach(size IN LISTS TALLYLEAF_ICON_SIZES)
      tallyleaf_render_icon(${size} ${folder}/icon/${size}.png)
      list(APPEND pngs ${folder}/icon/${size}.png)
    endforeach()
    add_custom_command(
      OUTPUT ${ico}
      COMMAND ${TALLYLEAF_ICO_CONVERT} ${pngs} ${ico}
      DEPENDS ${pngs}
      COMMENT "Packing the Windows icon of ${target}"
      VERBATIM)
    set(TALLYLEAF_RC_ICON "1 ICON \"${ico}\"")
    list(APPEND depends ${ico})
    # The installer shows the same icon.
    set_property(TARGET ${target} PROPERTY TALLYLEAF_ICO ${ico})
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/data/windows/tallyleaf.manifest.in ${TALLYLEAF_RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/data/windows/tallyleaf.rc.in ${folder}/${target}.rc @ONLY)
  set_source_files_properties(${folder}/${target}.rc PROPERTIES OBJECT_DEPENDS "${depends}")
  target_sources(${target} PRIVATE ${folder}/${target}.rc ${depends})
endfunction()
