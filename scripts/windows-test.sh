#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds Tallyleaf for Windows x64 with mingw-w64 into build-windows/:
# the window program, tallyleaf-eval and every test, against the Qt for
# Windows that scripts/windows-qt.sh provides; makes the Windows packages
# (zip and installer) and runs every test under Wine through ctest, the
# window tests with Qt's offscreen platform and the package tests on an Xvfb.
#
# GMP and MPFR for Windows come from scripts/windows-mpfr.sh (see there:
# TALLYLEAF_WINDOWS_MPFR_ARCHIVE, the cache, or a build from Debian's
# sources); without them the Windows part fails, since the engine needs them.
# Qt for Windows comes from TALLYLEAF_WINDOWS_QT_ARCHIVE (a .tar.xz) or from
# the cache an earlier scripts/windows-qt.sh left. With neither, the window
# part is skipped, said so, and only the engine and tallyleaf-eval are built
# and tested; TALLYLEAF_WINDOWS_QT_BUILD=1 builds Qt from Debian's source
# instead (45-60 minutes on two cores, once). TALLYLEAF_REFERENCE_EVAL names
# the Linux tallyleaf-eval whose output the packaged programs, and
# tallyleaf-eval.exe on the generated note of functions and powers
# (tools/math_note.cpp), must give byte for byte; without it that comparison
# is skipped and said so.
#
# The Wine prefix lives in build-windows/wine and is made only once; one
# wineserver stays up for the whole run, so a second run is quick.
#
#   scripts/windows-test.sh --window-bench [ARGUMENT...]
# builds only the window bench (bench/window_bench.cpp) and runs it under Wine
# with the ARGUMENTs (say --quick), offscreen unless they name a -platform.
set -euo pipefail
cd "$(dirname "$0")/.."
bench=
if [ "${1:-}" = --window-bench ]; then
    bench=1
    shift
fi
jobs=$(nproc 2>/dev/null || echo 2)
build=build-windows
started=$(date +%s)

if command -v wine64 >/dev/null 2>&1; then
    wine=$(command -v wine64)
elif [ -x /usr/lib/wine/wine64 ]; then
    wine=/usr/lib/wine/wine64
else
    wine=$(command -v wine)
fi

# GMP and MPFR for Windows: the engine computes its functions with them, so
# nothing for Windows can be built without them. scripts/windows-mpfr.sh
# unpacks TALLYLEAF_WINDOWS_MPFR_ARCHIVE, takes what its cache holds, or
# builds them from Debian's sources (about 10 minutes, once).
status=0
mpfr=$(bash scripts/windows-mpfr.sh) || status=$?
if [ "$status" -ne 0 ]; then
    echo "Windows part FAILED: no GMP and MPFR for Windows, which the engine needs (set" \
         "TALLYLEAF_WINDOWS_MPFR_ARCHIVE to their .tar.xz, or let scripts/windows-mpfr.sh fetch Debian's sources)" >&2
    exit 1
fi
echo "GMP and MPFR for Windows: $mpfr"

no_build=--no-build
[ "${TALLYLEAF_WINDOWS_QT_BUILD:-0}" = 1 ] && no_build=
gui=ON
qt_options=()
status=0
qt=$(bash scripts/windows-qt.sh $no_build) || status=$?
if [ "$status" -eq 0 ]; then
    echo "Qt for Windows: $qt"
    qt_options=(-DCMAKE_FIND_ROOT_PATH="$qt" -DCMAKE_PREFIX_PATH="$qt"
                -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
elif [ "$status" -eq 3 ]; then
    gui=OFF
    echo "Windows window part SKIPPED: no Qt for Windows (set TALLYLEAF_WINDOWS_QT_ARCHIVE to its .tar.xz," \
         "or TALLYLEAF_WINDOWS_QT_BUILD=1 to build it from source); only the engine and tallyleaf-eval are tested"
else
    exit "$status"
fi
if [ -n "$bench" ] && [ "$gui" = OFF ]; then
    echo "the window bench needs Qt for Windows" >&2
    exit 3
fi
launcher=()
command -v ccache >/dev/null 2>&1 &&
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-w64-x86_64.cmake" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$wine" "${launcher[@]}" "${qt_options[@]}" -DTALLYLEAF_WINDOWS_MPFR="$mpfr" \
    -DTALLYLEAF_REFERENCE_EVAL="${TALLYLEAF_REFERENCE_EVAL:-}" \
    -DTALLYLEAF_BUILD_GUI=$gui -DTALLYLEAF_BUILD_BENCH=ON -DTALLYLEAF_BUILD_TESTS=ON >/dev/null
if [ -n "$bench" ]; then
    cmake --build "$build" -j "$jobs" --target tallyleaf-window-bench
else
    cmake --build "$build" -j "$jobs"
fi
built=$(date +%s)

export WINEPREFIX="$PWD/$build/wine"
export WINEDEBUG=-all
# Wine turns Windows file names into Unix ones in the locale's character set;
# without a UTF-8 locale, names outside ASCII cannot be opened.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "making the Wine prefix in $WINEPREFIX"
fi
# The server and Wine's own background services start here, away from
# ctest's output pipes, which they would otherwise hold open after the tests.
# A server that an interrupted run left up for this prefix serves as well.
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1 || true
trap 'wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT
"$wine" wineboot </dev/null >/dev/null 2>&1

if [ -n "$bench" ]; then
    # The bench and the children it starts find Qt's DLLs through WINEPATH.
    WINEPATH="$qt/bin" "$wine" "$build/bench/tallyleaf-window-bench.exe" "$@"
    exit
fi

if [ "$gui" = ON ]; then
    echo "making the Windows packages"
    (cd "$build" && cpack >/dev/null)
    ls "$build"/tallyleaf-*-windows-x64.*
fi
packaged=$(date +%s)

status=0
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600 || status=$?
ended=$(date +%s)
skipped=
[ "$gui" = OFF ] && skipped=", window part skipped"
echo "Windows part: $((ended - started)) s (build $((built - started)) s, packages $((packaged - built)) s," \
     "tests $((ended - packaged)) s$skipped)"
exit "$status"
