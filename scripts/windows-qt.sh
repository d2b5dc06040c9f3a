#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Provides Qt 6 for Windows x64 (mingw-w64 DLLs) in a cache folder outside the
# build tree and prints that folder's path on standard output (all else goes
# to standard error), so scripts can say qt=$(bash scripts/windows-qt.sh).
#
#   TALLYLEAF_WINDOWS_QT_ARCHIVE=FILE.tar.xz  unpack this archive (an archive
#       made by this script or one with the same layout: one top folder with
#       bin/, lib/cmake/Qt6, plugins/). Unpacked once; a second call with the
#       same archive only compares its checksum.
#   without it                                use the Qt that an earlier
#       call left in the cache, whichever way it came; with none there, build
#       Qt Base from Debian's own
#       qt6-base source (the version of the installed qt6-base-dev, so the
#       host tools match) with Debian's mingw-w64. About 45-60 minutes on two
#       cores. TALLYLEAF_WINDOWS_QT_PACK=FILE.tar.xz also packs the result.
#   TALLYLEAF_WINDOWS_QT_CACHE=DIR            the cache folder (default
#       ${XDG_CACHE_HOME:-$HOME/.cache}/tallyleaf).
#
# --no-build: never build from source; exit with status 3 instead.
# Exits with status 3, having said why, when there is no Qt to use and none can
# be made (no archive and --no-build, or no way to fetch the source), so
# callers can skip the Windows window part and say so.
set -euo pipefail
. "$(dirname "$0")/windows-cache.sh"

say() { echo "windows-qt: $*" >&2; }

qt_version=$(dpkg-query -W -f '${Version}' qt6-base-dev 2>/dev/null | sed 's/+dfsg.*//' || true)
qt_version=${qt_version:-6.4.2}
cache=${TALLYLEAF_WINDOWS_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tallyleaf}
dest="$cache/qt6-windows-x64-$qt_version"

# A usable tree has the Qt6 package and the platform plugin the program needs.
usable() { [ -f "$1/lib/cmake/Qt6/Qt6Config.cmake" ] && [ -f "$1/plugins/platforms/qwindows.dll" ]; }

take_cached TALLYLEAF_WINDOWS_QT_ARCHIVE "$cache" "$dest" "one Qt for Windows folder" "${1:-}"

# The source build. Debian's qt6-base source, patched in three places, built
# with the installed mingw-w64 and Debian's host tools (moc, rcc, uic).
for tool in x86_64-w64-mingw32-g++-posix cmake ninja /usr/lib/qt6/libexec/moc; do
    command -v "$tool" >/dev/null 2>&1 || { say "the source build needs $tool (scripts/deps.sh installs it)"; exit 3; }
done
deb_version=$(dpkg-query -W -f '${Version}' qt6-base-dev)
say "no archive given: building Qt $qt_version for Windows from Debian's qt6-base $deb_version source (about 45-60 minutes on two cores)"
work=$(mktemp -d "${TMPDIR:-/tmp}/tallyleaf-windows-qt.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

fetch_sources "$work" "qt6-base=$deb_version" || { say "cannot fetch the qt6-base $deb_version source"; exit 3; }
tar -xJf qt6-base_*.orig.tar.xz
src=$(find "$work" -maxdepth 1 -type d -name 'qtbase-everywhere-src-*')

# The Windows platform plugin: Debian's source has no Wintab header, which only
# the plugin's Wintab tablet support includes; pens still arrive as pointer
# input. Qt 6.4 leaves its dynamic OpenGL switch on in a build without OpenGL,
# which the plugin must not follow. The Direct2D plugin compiles the same
# Wintab sources and is not needed.
plugin="$src/src/plugins/platforms/windows"
sed -i 's/QT_CONFIG(tabletevent)/0/' \
    "$plugin/qwindowspointerhandler.h" "$plugin/qwindowspointerhandler.cpp" "$plugin/qwindowscontext.cpp"
sed -i 's/CONDITION QT_FEATURE_tabletevent$/CONDITION FALSE/' "$plugin/CMakeLists.txt"
sed -i 's/QT_CONFIG(dynamicgl)/0/' "$plugin/qwindowswindow.cpp"
sed -i 's/^if(QT_FEATURE_direct2d1_1 AND QT_FEATURE_directwrite)$/if(FALSE)/' "$src/src/plugins/platforms/CMakeLists.txt"
for patched in "$plugin/qwindowspointerhandler.cpp" "$plugin/qwindowswindow.cpp"; do
    grep -q 'QT_CONFIG(tabletevent)\|QT_CONFIG(dynamicgl)' "$patched" && { say "patch did not apply to $patched"; exit 1; }
done

# Qt's own toolchain file, kept inside the tree so the tree stays relocatable.
# The runtimes stay DLLs here: Qt's DLLs and the program share them.
prefix="$work/qt6-windows-x64"
mkdir -p "$prefix/lib/cmake/Qt6"
cat > "$prefix/lib/cmake/Qt6/mingw-w64-toolchain.cmake" <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
features=(network sql dbus opengl opengles2 printsupport concurrent xml vulkan
          system_zlib system_pcre2 system_harfbuzz system_png system_jpeg system_freetype system_doubleconversion)
off=()
for f in "${features[@]}"; do off+=("-DFEATURE_$f=OFF"); done
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
say "configuring (log: $work/configure.log)"
cmake -S "$src" -B build -G Ninja -Wno-dev "${launcher[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/mingw-w64-toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_widgets=ON -DFEATURE_testlib=ON "${off[@]}" >configure.log 2>&1 ||
    { tail -30 configure.log >&2; exit 1; }
say "building (log: $work/build.log)"
nice cmake --build build >build.log 2>&1 || { tail -30 build.log >&2; exit 1; }
cmake --install build >install.log 2>&1 || { tail -30 install.log >&2; exit 1; }
x86_64-w64-mingw32-strip --strip-unneeded "$prefix"/bin/*.dll "$prefix"/plugins/*/*.dll
# The C, C++ and thread runtimes that Qt's DLLs load, from the same compiler.
runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
cp "$runtime/libstdc++-6.dll" "$runtime/libgcc_s_seh-1.dll" "$prefix/bin/"
cp /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$prefix/bin/"
# qt-cmake chains the toolchain file by the folder it is in, not by this work folder.
sed -i 's|set(__qt_initially_configured_toolchain_file "[^"]*")|set(__qt_initially_configured_toolchain_file "${CMAKE_CURRENT_LIST_DIR}/mingw-w64-toolchain.cmake")|' \
    "$prefix/lib/cmake/Qt6/qt.toolchain.cmake"
echo "$qt_version" > "$prefix/VERSION"
usable "$prefix" || { say "the build installed no usable Qt"; exit 1; }
if [ -n "${TALLYLEAF_WINDOWS_QT_PACK:-}" ]; then
    tar -C "$work" -cJf "$TALLYLEAF_WINDOWS_QT_PACK" qt6-windows-x64
    say "packed $TALLYLEAF_WINDOWS_QT_PACK"
fi
echo "source $deb_version" > "$prefix/.tallyleaf-source"
mkdir -p "$cache"
rm -rf "$dest"
mv "$prefix" "$dest"
echo "$dest"
