#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Types into tallyleaf.exe under Wine, with a window manager (openbox) on the
# X display given in DISPLAY (an Xvfb), right after each of the system's
# file dialogs closes: Save (Ctrl+S on a new note) cancelled, Save as
# (Ctrl+Shift+S) to a new file, Open (Ctrl+O) of that file. The keys typed
# after each dialog must reach the note: the file, saved with Ctrl+S before
# the Open and after it (no dialog: the note has its file by then), holds
# all of them in the end.
# Usage: check_dialog_focus.sh WINE TALLYLEAF.EXE QT_BIN_DIR WORK_DIR
set -uo pipefail

wine=$1 exe=$2 qt=$3 work=$4
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no DISPLAY (run under xvfb-run)"; exit 1; }
command -v openbox >/dev/null || { echo "FAIL: no openbox (Debian package openbox)"; exit 1; }

export WINEPREFIX="$work/wine-focus" WINEDEBUG=-all LANG=C.UTF-8 LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" WINEPATH="$qt"
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
"$wine" wineboot </dev/null >/dev/null 2>&1
openbox </dev/null >/dev/null 2>&1 &
wm=$!
"$wine" "$exe" </dev/null >/dev/null 2>&1 &
program=$!
finish() {
    "$wine" taskkill /f /im "$(basename "$exe")" </dev/null >/dev/null 2>&1
    kill "$program" "$wm" 2>/dev/null
    wait "$program" "$wm" 2>/dev/null
    wineserver -k </dev/null >/dev/null 2>&1
}
trap finish EXIT

note="$WINEPREFIX/drive_c/users/Public/focus-test.txt"
rm -f "$note"
window=$(timeout 90 xdotool search --sync --onlyvisible --name '^Tallyleaf' 2>/dev/null | head -1)
[ -n "$window" ] || { echo "FAIL: no Tallyleaf window within 90 s"; exit 1; }
sleep 2
xdotool windowactivate --sync "$window" 2>/dev/null
# The pencil at the right of the top bar: typing goes to the note.
width=$(xwininfo -id "$window" | awk '/Width:/ { print $2 }')
xdotool mousemove --window "$window" $((width - 29)) 28 click 1
sleep 1

active() { xdotool getactivewindow 2>/dev/null; }
# Waits until a window other than Tallyleaf's is active (the dialog), then
# a moment more for it to take keys.
dialog() {
    for _ in $(seq 60); do
        [ "$(active)" != "$window" ] && break
        sleep 0.5
    done
    sleep 2
}
typed() { xdotool type --delay 60 -- "$1"; sleep 1; }

typed "1+1"
xdotool key ctrl+s; dialog
xdotool key Escape; sleep 2
typed "*3"
xdotool key ctrl+shift+s; dialog
typed 'C:\users\Public\focus-test.txt'
xdotool key Return; sleep 3
typed "+4"
xdotool key ctrl+s; sleep 2
xdotool key ctrl+o; dialog
typed 'C:\users\Public\focus-test.txt'
xdotool key Return; sleep 3
typed "-5"
xdotool key ctrl+s
for _ in $(seq 20); do
    [ "$(cat "$note" 2>/dev/null)" = "1+1*3+4-5" ] && break
    sleep 0.5
done

saved=$(cat "$note" 2>/dev/null)
if [ "$saved" = "1+1*3+4-5" ]; then
    echo "ok: the keys typed after each dialog reached the note: $saved"
    exit 0
fi
echo "FAIL: the note saved last holds '$saved', expected '1+1*3+4-5'" \
     "(after Save cancelled \"*3\", after Save as \"+4\", after Open \"-5\")"
exit 1
