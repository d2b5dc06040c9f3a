#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds everything and runs every test with ctest:
# the engine, window and install tests; builds the Debian package twice and
# checks that both builds are the same bytes, hardened, lintian-clean and
# carrying the licence and notices; runs the engine tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer; cross-builds the whole
# program and its tests for Windows x64, runs them and the Windows zip and
# installer under Wine; and ends with a bounded fuzzing run of the engine.
# TALLYLEAF_FUZZ_SECONDS sets the fuzzing time (default 60, 0 skips it).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
log=$(mktemp)
trap 'rm -f "$log"' EXIT

echo "== build and test"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "$jobs" | tee -a "$log"

echo "== Debian package: hardened, reproducible, with its licence and notices"
bash scripts/package-check.sh

echo "== engine tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALLYLEAF_SANITIZE=ON \
    -DTALLYLEAF_BUILD_GUI=OFF -DTALLYLEAF_BUILD_BENCH=OFF >/dev/null
cmake --build build-sanitize -j "$jobs"
# (the million arguments per function of the math-full run once is enough)
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -LE math-full | tee -a "$log"

echo "== Windows x64: cross-built, packaged and tested under Wine"
# Qt for Windows: the archive named by TALLYLEAF_WINDOWS_QT_ARCHIVE, else the
# shared one beside the project when it is there, else one already unpacked
# or built by scripts/windows-qt.sh; with none, windows-test.sh skips the
# window part and says so. The packages' results, and tallyleaf-eval.exe's on
# a generated note of functions and powers, are compared with the Linux
# tallyleaf-eval just built.
# GMP and MPFR for Windows come the same way from
# TALLYLEAF_WINDOWS_MPFR_ARCHIVE, the shared archive or scripts/windows-mpfr.sh's
# cache; with none, that script builds them from Debian's sources.
shared_qt=../shared/windows-qt/qt6-windows-x64.tar.xz
if [ -z "${TALLYLEAF_WINDOWS_QT_ARCHIVE:-}" ] && [ -f "$shared_qt" ]; then
    export TALLYLEAF_WINDOWS_QT_ARCHIVE="$PWD/$shared_qt"
fi
shared_mpfr=../shared/windows-mpfr/gmp-mpfr-windows-x64.tar.xz
if [ -z "${TALLYLEAF_WINDOWS_MPFR_ARCHIVE:-}" ] && [ -f "$shared_mpfr" ]; then
    export TALLYLEAF_WINDOWS_MPFR_ARCHIVE="$PWD/$shared_mpfr"
fi
TALLYLEAF_REFERENCE_EVAL="$PWD/build/tools/tallyleaf-eval" bash scripts/windows-test.sh | tee -a "$log"

seconds=${TALLYLEAF_FUZZ_SECONDS:-60}
if [ "$seconds" -gt 0 ]; then
    echo "== fuzzing the engine for ${seconds} s"
    bash fuzz/run.sh "$seconds"
fi

# Every ctest run in one closing line.
awk '/tests failed out of/ { failed += $(NF - 5); total += $NF }
     END { printf "tests: %d passed, %d failed\n", total - failed, failed }' "$log"
grep -m1 'Windows window part SKIPPED' "$log" || true
