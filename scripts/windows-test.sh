#!/usr/bin/env bash
# Cross-builds the engine, tallyleaf-eval and their tests for Windows x64 with
# mingw-w64 into build-windows/, and runs the tests under Wine through ctest.
# The Wine prefix lives in build-windows/wine and is made only once; one
# wineserver stays up for the whole run, so a second run is quick.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
build=build-windows

if command -v wine64 >/dev/null 2>&1; then
    wine=$(command -v wine64)
elif [ -x /usr/lib/wine/wine64 ]; then
    wine=/usr/lib/wine/wine64
else
    wine=$(command -v wine)
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-w64-x86_64.cmake" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$wine" \
    -DTALLYLEAF_BUILD_GUI=OFF -DTALLYLEAF_BUILD_BENCH=OFF -DTALLYLEAF_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs"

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
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT
"$wine" wineboot </dev/null >/dev/null 2>&1

ctest --test-dir "$build" --output-on-failure -j "$jobs"
