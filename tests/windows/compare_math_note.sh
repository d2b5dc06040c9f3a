#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The same bytes on Windows as on the build machine: writes the generated
# note of functions and powers with tallyleaf-math-note.exe, evaluates it
# with tallyleaf-eval.exe under Wine and with REFERENCE (the Linux
# tallyleaf-eval), and compares the two outputs byte for byte. On a
# difference, says how many lines differ and shows the first of them.
# Exits with 77 (skipped) when no REFERENCE is given.
# Usage: compare_math_note.sh WINE GENERATOR_EXE EVAL_EXE WORK_DIR [REFERENCE]
set -uo pipefail

wine=$1 generator=$2 eval=$3 work=$4 reference=${5:-}
if [ -z "$reference" ]; then
    echo "SKIPPED: no Linux tallyleaf-eval to compare with (configure with -DTALLYLEAF_REFERENCE_EVAL=...)"
    exit 77
fi
mkdir -p "$work"
note="$work/functions-and-powers.note"
rm -f "$note" "$work/linux.txt" "$work/windows.txt"

"$wine" "$generator" "$(winepath -w "$note" 2>/dev/null)" 2>/dev/null
[ -s "$note" ] || { echo "FAIL: $generator wrote no note"; exit 1; }
$reference "$note" > "$work/linux.txt" || { echo "FAIL: $reference failed on $note"; exit 1; }
"$wine" "$eval" "$(winepath -w "$note" 2>/dev/null)" > "$work/windows.txt" 2>/dev/null ||
    { echo "FAIL: $eval failed on $note"; exit 1; }

lines=$(wc -l < "$note")
if cmp -s "$work/linux.txt" "$work/windows.txt"; then
    echo "ok: $lines lines of functions and powers give the same $(wc -c < "$work/linux.txt") bytes on Windows and Linux"
    exit 0
fi
differing=$(paste -d '\n' "$work/linux.txt" "$work/windows.txt" | paste - - | awk -F '\t' '$1 != $2' | wc -l)
echo "FAIL: $differing of $lines lines give other results on Windows than on Linux; the first of them:"
paste -d '\t' "$note" "$work/linux.txt" "$work/windows.txt" |
    awk -F '\t' '$2 != $3 { printf "line %d: %s\n  Linux:   %s\n  Windows: %s\n", NR, substr($1, 1, 100), $2, $3; if (++shown == 10) exit }'
exit 1
