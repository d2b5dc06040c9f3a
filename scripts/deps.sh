#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building, running and testing need, when
# any is missing. Quick when everything is there already.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libgtest-dev libbenchmark-dev
    # the exact step of the correctly rounded functions
    libmpfr-dev libgmp-dev
    clang libclang-rt-14-dev
    fonts-dejavu-core fonts-material-design-icons-iconfont fonts-roboto-unhinted
    xvfb xauth
    librsvg2-bin desktop-file-utils appstream dpkg-dev lintian devscripts
    g++-mingw-w64-x86-64-posix wine wine64 googletest
    # the Windows part: the icon (.ico), the installer, the window checks
    # under Wine on an Xvfb, the portable zip, the Qt for Windows archive
    imagemagick nsis xdotool x11-utils unzip xz-utils
    # the check that the terminal-column table matches Unicode's data
    unicode-data
    # GMP and MPFR for Windows, built from Debian's sources by scripts/windows-mpfr.sh
    m4 make
    # a window manager, for the keyboard focus after the file dialogs
    openbox
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        SUDO=sudo
    else
        echo "missing packages and not root: apt-get install ${missing[*]}" >&2
        exit 1
    fi
else
    SUDO=
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
