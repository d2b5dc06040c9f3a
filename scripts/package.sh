#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package as it is released: the two programs only (no
# tests, no benchmarks), with Debian's hardening flags, and reproducibly, so
# that two builds of one commit give the same bytes wherever and whenever
# they run. Prints the path of the .deb as its last line.
#
#   bash scripts/package.sh [BUILD_DIR]      (default: build-package)
#
# The time stamps inside the package are the last commit's time, or the
# latest package changelog entry's date without git; SOURCE_DATE_EPOCH set
# by the caller wins over both.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)
dir=${1:-build-package}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct 2>/dev/null) ||
        SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l data/debian/changelog -S Timestamp)
fi
export SOURCE_DATE_EPOCH
# rcc stores each resource's modification time unless told this one.
export QT_RCC_SOURCE_DATE_OVERRIDE=$SOURCE_DATE_EPOCH
export DEB_BUILD_MAINT_OPTIONS=hardening=+all

# dpkg-buildflags maps the current folder to "."; the source and the build
# folder are mapped here instead, the build folder last so that it wins when
# it lies inside the source.
# The package ships stripped programs and no debug symbols, so -g goes too:
# the build ID is computed before stripping, over the debug information as
# well, which names files as the compiler (or a compiler cache) was given them.
without_map() { sed -E 's/ ?-f(file|debug)-prefix-map=[^ ]*//g; s/(^| )-g( |$)/\1/g'; }
maps="-ffile-prefix-map=$src=/usr/src/tallyleaf -ffile-prefix-map=$dir=/usr/src/tallyleaf/build"
cxxflags="$(dpkg-buildflags --get CXXFLAGS | without_map) $(dpkg-buildflags --get CPPFLAGS) $maps"
# Debian 12's dpkg-buildflags predates its stack clash and control flow
# protection flags, which hardening-check looks for; later releases give
# both on amd64.
if [ "$(dpkg-architecture -qDEB_HOST_ARCH 2>/dev/null)" = amd64 ]; then
    for flag in -fstack-clash-protection -fcf-protection; do
        [[ " $cxxflags " == *" $flag "* ]] || cxxflags="$cxxflags $flag"
    done
fi
ldflags=$(dpkg-buildflags --get LDFLAGS)

launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$src" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
    -DTALLYLEAF_BUILD_TESTS=OFF -DTALLYLEAF_BUILD_BENCH=OFF -DTALLYLEAF_BUILD_FUZZ=OFF \
    -DTALLYLEAF_DEBIAN_PACKAGE=ON \
    -DCMAKE_CXX_FLAGS="$cxxflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" >/dev/null
# Nothing tells the build that the time stamp changed, so the resources of
# a folder built for another commit are made again.
stamp=$dir/source-date-epoch
if [ "$(cat "$stamp" 2>/dev/null)" != "$SOURCE_DATE_EPOCH" ]; then
    find "$dir" -path '*/.rcc/qrc_*.cpp' -delete
fi
cmake --build "$dir" --target package >/dev/null
echo "$SOURCE_DATE_EPOCH" >"$stamp"

# The programs have no call that fortification could check (see
# data/debian/lintian-overrides), so its flag is checked where it is used:
# every compile command carries the hardening flags.
for flag in -D_FORTIFY_SOURCE=2 -fstack-protector-strong; do
    if grep '"command"' "$dir/compile_commands.json" | grep -v -q -- "$flag"; then
        echo "a compile command in $dir lacks $flag" >&2
        exit 1
    fi
done
ls "$dir"/tallyleaf_*.deb
