#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets over CalcEngine and over the correctly
# rounded functions with clang in build-fuzz and runs each for a bounded
# time on a scratch copy of its corpus (fuzz/corpus, fuzz/math_corpus), so
# that the shipped seeds stay as they are.
#
# Usage: fuzz/run.sh [SECONDS]     (default: 60)
#
# A crashing input is written to build-fuzz/crashes/ and the script fails;
# after the fix, copy the input into fuzz/corpus/ (or fuzz/math_corpus/) so
# that it stays covered.
set -eu

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"

# Ninja unless this build folder was set up with another generator before.
generator="-GNinja"
[ -f "$build/CMakeCache.txt" ] && generator=""
cmake -S "$root" -B "$build" $generator \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ \
    -DTALLYLEAF_BUILD_FUZZ=ON \
    -DTALLYLEAF_BUILD_TESTS=OFF \
    -DTALLYLEAF_BUILD_BENCH=OFF \
    -DTALLYLEAF_BUILD_GUI=OFF >/dev/null
cmake --build "$build" --target calc_engine_fuzz correct_math_fuzz -j2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root"/fuzz/corpus/* "$work"/
mkdir -p "$build/crashes"

"$build/fuzz/calc_engine_fuzz" \
    -max_total_time="$seconds" \
    -max_len=4096 \
    -timeout=10 \
    -rss_limit_mb=2048 \
    -print_final_stats=1 \
    -dict="$root/fuzz/engine.dict" \
    -artifact_prefix="$build/crashes/" \
    "$work"

# Then the correctly rounded functions against MPFR, as long again, on a
# scratch copy of fuzz/math_corpus.
math_work=$(mktemp -d)
trap 'rm -rf "$work" "$math_work"' EXIT
cp "$root"/fuzz/math_corpus/* "$math_work"/
"$build/fuzz/correct_math_fuzz" \
    -max_total_time="$seconds" \
    -max_len=1700 \
    -timeout=10 \
    -rss_limit_mb=2048 \
    -print_final_stats=1 \
    -artifact_prefix="$build/crashes/" \
    "$math_work"
