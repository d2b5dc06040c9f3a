# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: `cmake --build build --target package` writes
# build/tallyleaf_<version>_<arch>.deb with everything `cmake --install`
# puts under /usr. scripts/package.sh builds it as it is released: the
# programs alone, hardened, and the same bytes on every build of a commit.
# Windows builds make their packages in WindowsPackage.cmake.
if(WIN32)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tallyleaf)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tallyleaf developers")
set(CPACK_PACKAGE_CONTACT "Tallyleaf developers <maintainers@users.noreply.c-seed-79dc8c42.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "calculator notepad that shows each line's result as you type
Tallyleaf is a calculator notepad for the desktop. You write lines of
arithmetic in one window, and a results column beside the note shows the
value of every line while you type: variables, labels, references to the
lines above, percentages and common functions, with comments and plain text
in between. Notes are plain UTF-8 text files.
.
The package also contains tallyleaf-eval, which evaluates a note in a
terminal or a script exactly as the window does.")

include(CPack)
