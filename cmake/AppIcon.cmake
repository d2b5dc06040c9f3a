# SPDX-License-Identifier: GPL-3.0-or-later
# The application id and the icon, drawn once as SVG and rendered to PNG at
# build time with rsvg-convert (Debian package librsvg2-bin).

# Guarded per directory: its variables are set in every directory that
# includes it (the window target's and the install rules'); functions are
# global in any case.
include_guard(DIRECTORY)

set(TALLYLEAF_APP_ID io.github.tallyleaf.Tallyleaf)
set(TALLYLEAF_ICON_SVG ${PROJECT_SOURCE_DIR}/data/${TALLYLEAF_APP_ID}.svg)
set(TALLYLEAF_ICON_SIZES 16 24 32 48 64 128 256)

# A build tool: found on the build machine, also in a cross build.
find_program(TALLYLEAF_RSVG_CONVERT rsvg-convert NO_CMAKE_FIND_ROOT_PATH REQUIRED)

# tallyleaf_render_icon(<size> <output>)
# Adds the build rule that renders the icon as a <size> x <size> PNG.
function(tallyleaf_render_icon size output)
  get_filename_component(folder ${output} DIRECTORY)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${TALLYLEAF_RSVG_CONVERT} --width ${size} --height ${size} --output ${output} ${TALLYLEAF_ICON_SVG}
    DEPENDS ${TALLYLEAF_ICON_SVG}
    COMMENT "Rendering the ${size} px icon"
    VERBATIM)
endfunction()

# tallyleaf_add_window_icon(<target>)
# Puts the icon's PNG renderings into a Qt resource of <target>, as
# :/icons/<size>.png for every size in TALLYLEAF_ICON_SIZES, so the window can
# show the icon without an SVG image plugin.
function(tallyleaf_add_window_icon target)
  set(files)
  foreach(size IN LISTS TALLYLEAF_ICON_SIZES)
    set(png ${CMAKE_CURRENT_BINARY_DIR}/window-icon/${size}.png)
    tallyleaf_render_icon(${size} ${png})
    set_source_files_properties(${png} PROPERTIES QT_RESOURCE_ALIAS ${size}.png)
    list(APPEND files ${png})
  endforeach()
  qt_add_resources(${target} "window_icon" PREFIX "/icons" FILES ${files})
endfunction()
