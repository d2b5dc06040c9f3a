# SPDX-License-Identifier: GPL-3.0-or-later
# Copies the Qt libraries and plugins the program needs next to it after each
# build (windeployqt), so the program starts from the build folder and the
# folder can be shipped as it is.
find_program(TALLYLEAF_WINDEPLOYQT windeployqt REQUIRED
    DOC "windeployqt of the Qt installation the program is built with")
add_custom_target(tallyleaf-deploy ALL
    COMMAND "${TALLYLEAF_WINDEPLOYQT}" --no-translations --no-system-d3d-compiler --no-opengl-sw
            "$<TARGET_FILE:tallyleaf>"
    DEPENDS tallyleaf
    COMMENT "Copying the Qt libraries next to tallyleaf.exe"
    VERBATIM)
