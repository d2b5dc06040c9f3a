#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a QtTest program under Wine and prints its report. Under Wine a
# program's standard output does not always reach a pipe, so QtTest writes
# the report to a file (-o FILE,txt), which is printed afterwards.
# Usage: run_qtest.sh WINE PROGRAM.exe [ARGUMENT...]
set -u
wine=$1 program=$2
shift 2
report=$(mktemp --suffix=.txt)
trap 'rm -f "$report"' EXIT
"$wine" "$program" "$@" -o "$report,txt"
status=$?
cat "$report"
exit "$status"
