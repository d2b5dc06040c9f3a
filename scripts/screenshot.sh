#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the README's picture of the window, docs/screenshot.png: the example
# note examples/budget.note open, its results and the keypad, offscreen, at
# the window's own size and one device pixel per pixel, in the fonts the
# program carries. The ctest screenshot_test renders it the same way and fails
# when the committed picture no longer matches the window. Builds in build/
# (BUILD_DIR sets another folder).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${BUILD_DIR:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target screenshot_test
"$build/tests/gui/screenshot_test" --write docs/screenshot.png
echo "wrote docs/screenshot.png"
