#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Types a note into tallyleaf-eval.exe running in a console under Wine, the
# way a user types into cmd: the console's code page is the OEM one (437),
# which cannot carry the note's characters as bytes, and the program must
# still read "Café: 2*2" and "4*4" and print 4 and 16. The console is Wine's
# own on a pseudo-terminal (util-linux's `script`).
# Usage: check_console_input.sh WINE TALLYLEAF-EVAL.EXE WORK_DIR
set -uo pipefail

wine=$1 exe=$2 work=$3
export WINEPREFIX="$work/wine-console" WINEDEBUG=-all LANG=C.UTF-8 LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
"$wine" wineboot </dev/null >/dev/null 2>&1
trap 'wineserver -k </dev/null >/dev/null 2>&1' EXIT

output="$work/console-output.txt"
input="$work/console-input"
rm -f "$output" "$input"
mkfifo "$input"
# A copy at a path without spaces, which cmd takes without quotes.
cp "$exe" "$WINEPREFIX/drive_c/tallyleaf-eval.exe"
script -qfec "\"$wine\" cmd /c 'chcp 437 >nul & C:\tallyleaf-eval.exe'" /dev/null <"$input" >"$output" 2>&1 &
console=$!
exec 3>"$input"
# A console that ended early must not end this script as well.
trap '' PIPE

# What the console shows, without its cursor codes and carriage returns.
shown() { sed -e 's/\x1b\[[?0-9;]*[a-zA-Z]//g' -e 's/\r//g' "$output"; }
# Waits until the console shows a line, for at most 60 s.
await() {
    for _ in $(seq 120); do
        shown | grep -qxF -- "$1" && return 0
        sleep 0.5
    done
    return 1
}

# The program is ready when the console echoes what is typed.
probes=0
for _ in $(seq 120); do
    printf 'x' >&3
    probes=$((probes + 1))
    sleep 0.5
    shown | grep -q x && break
done
# Backspace over the probes, then the note.
for _ in $(seq "$probes"); do printf '\b' >&3; done
sleep 1
printf 'Caf\xc3\xa9: 2*2\r' >&3
await 4 && first=1 || first=0
printf '4*4\r' >&3
await 16 && second=1 || second=0
exec 3>&-
kill "$console" 2>/dev/null
wait "$console" 2>/dev/null

if [ "$first" = 1 ] && [ "$second" = 1 ] && ! shown | grep -q 'invalid UTF-8'; then
    echo "ok: a note typed into the console gives its results"
    exit 0
fi
echo "FAIL: the console shows:"
shown
exit 1
