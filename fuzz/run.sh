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

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$build/crashes"

# fuzz TARGET CORPUS MAX_LEN [LIBFUZZER OPTION...]: runs one target for the
# time given on a scratch copy of its corpus.
fuzz() {
    target=$1 corpus=$2 max_len=$3
    shift 3
    mkdir -p "$scratch/$target"
    cp "$root/fuzz/$corpus"/* "$scratch/$target"/
    "$build/fuzz/$target" \
        -max_total_time="$seconds" \
        -max_len="$max_len" \
        -timeout=10 \
        -rss_limit_mb=2048 \
        -print_final_stats=1 \
        -artifact_prefix="$build/crashes/" \
        "$@" \
        "$scratch/$target"
}

fuzz calc_engine_fuzz corpus 4096 -dict="$root/fuzz/engine.dict"
# Then the correctly rounded functions against MPFR, as long again.
fuzz correct_math_fuzz math_corpus 1700
