#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Uses the Windows packages as a Windows user would, under Wine on the X
# display given in DISPLAY (an Xvfb):
#   installer  installs silently (/S); the Start menu entry, the installed
#              programs entry (version, icon) and the .note file type are
#              there; the installed tallyleaf.exe shows its window and closes
#              when asked; the installed tallyleaf-eval.exe gives the
#              reference output; the uninstaller (/S) leaves no file and no
#              registry key behind. Before that, the installer's own window
#              is named with the version, and the script CPack made for it
#              shows Tallyleaf's licence and offers to run Tallyleaf at the end.
#   both       carry GMP's and MPFR's notices and licence texts beside Qt's.
#   zip        unpacked into a folder whose name has a space and non-ASCII
#              characters, its programs run from there without any other Qt.
# Usage: check_packages.sh installer|zip WINE PACKAGE WORK_DIR VERSION REFERENCE NOTE...
#   REFERENCE: a command that prints a note's results (the Linux tallyleaf-eval,
#   or the Windows one from the build tree run under Wine).
set -uo pipefail

what=$1 wine=$2 package=$3 work=$4 version=$5 reference=$6
shift 6
notes=("$@")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

[ -f "$package" ] || { echo "FAIL: no package $package (make it with cpack in the build folder)"; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no DISPLAY (run under xvfb-run)"; exit 1; }

# A prefix of its own, made once, so the rest of the tests never see what
# the packages do; names outside ASCII need a UTF-8 locale.
export WINEPREFIX="$work/wine-$what" WINEDEBUG=-all LANG=C.UTF-8 LC_ALL=C.UTF-8
# Wine's menu builder would copy the Start menu into the desktop's own menus,
# outside the prefix.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset WINEPATH
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k </dev/null >/dev/null 2>&1' EXIT
"$wine" wineboot </dev/null >/dev/null 2>&1
drive_c="$WINEPREFIX/drive_c"

# Runs a Windows program, with a time limit, and keeps its output apart from
# Wine's own.
run() { timeout 120 "$wine" "$@" 2>/dev/null; }

# The results of every note from the given tallyleaf-eval.exe, as plain and
# annotated output, against the reference; the note is given by its Windows
# path, and a copy of it by a path under FOLDER.
check_eval() {
    local eval=$1 folder=$2 note copy expected actual
    for note in "${notes[@]}"; do
        copy="$folder/$(basename "$note")"
        cp "$note" "$copy"
        for option in "" --annotate; do
            expected=$($reference $option "$note")
            actual=$(run "$eval" $option "$(winepath -w "$copy" 2>/dev/null)")
            if [ -n "$expected" ] && [ "$actual" = "$expected" ]; then
                pass "tallyleaf-eval.exe $option $(basename "$note") gives the reference output"
            else
                fail "tallyleaf-eval.exe $option $copy:"$'\n'"$(diff <(echo "$expected") <(echo "$actual") | head -10)"
            fi
        done
        rm -f "$copy"
    done
}

# The notices of GMP and MPFR, which both programs contain, beside Qt's:
# each names its library's version and the Debian source it was built
# from, next to the LGPL's and the GPL's texts; the README points at them.
check_notices() {
    local dir=$1 library notice
    for library in GMP MPFR; do
        notice="$dir/licenses/${library,,}/NOTICE.txt"
        if grep -q "^$library [0-9][0-9.]*, " "$notice" 2>/dev/null &&
           grep -q 'LGPL-3.0-or-later' "$notice" && grep -q '^Copyright ' "$notice" &&
           grep -q '^https://snapshot\.debian\.org/package/' "$notice" &&
           head -3 "$dir/licenses/${library,,}/LGPL-3.txt" 2>/dev/null | grep -q 'GNU LESSER GENERAL PUBLIC LICENSE' &&
           head -3 "$dir/licenses/${library,,}/GPL-3.txt" 2>/dev/null | grep -q '^ *GNU GENERAL PUBLIC LICENSE'; then
            pass "licenses\\${library,,} holds $(head -1 "$notice" | cut -d, -f1)'s notice and licence texts"
        else
            fail "licenses\\${library,,} lacks $library's notice, naming its version, copyright and source, or the LGPL's and GPL's texts"
        fi
    done
    grep -q 'licenses\\gmp\\NOTICE\.txt' "$dir/README.txt" && grep -q 'licenses\\mpfr\\NOTICE\.txt' "$dir/README.txt" ||
        fail "README.txt does not point at GMP's and MPFR's notices"
}

# Starts tallyleaf.exe, waits for its window on the display and asks it to
# close the way Windows does (WM_CLOSE).
check_window() {
    local exe=$1 pid window title status
    "$wine" "$exe" </dev/null >/dev/null 2>&1 &
    pid=$!
    window=$(timeout 90 xdotool search --sync --onlyvisible --name 'Tallyleaf' 2>/dev/null | head -1)
    if [ -n "$window" ]; then
        title=$(xdotool getwindowname "$window")
        local size
        size=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
        pass "$exe shows its window \"$title\" ($size)"
    else
        fail "$exe shows no window named Tallyleaf within 90 s"
    fi
    run taskkill /im tallyleaf.exe >/dev/null
    for _ in $(seq 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
    if kill -0 "$pid" 2>/dev/null; then
        fail "$exe did not close when asked"
        kill "$pid" 2>/dev/null
    fi
    wait "$pid" 2>/dev/null
}

# Every file and folder on drive C:, but the temporary folders and Wine's
# cache of compiled setup files (windows/inf/*.pnf), which Wine writes the
# first time any program reads one, such as the window started below.
listing() { (cd "$drive_c" && find . -path '*/Temp' -prune -o -path './windows/inf/*.pnf' -prune -o -print | sort); }
# The keys and values of the machine's and the user's software, where an
# installer writes, as text. The files on drive C: are not enough: Wine keeps
# the registry outside it, in the prefix's *.reg files. Software\Wine is
# Wine's own record of what it did, which no Windows program writes.
registry() {
    local hive
    for hive in 'HKLM\Software' 'HKCU\Software'; do
        run reg export "$hive" "$work/hive.reg" /y >/dev/null
        iconv -f UTF-16LE -t UTF-8 "$work/hive.reg" | tr -d '\r' |
            awk '/^\[/ { wine = index($0, "\\Software\\Wine]") || index($0, "\\Software\\Wine\\") } !wine'
    done
    rm -f "$work/hive.reg"
}
reg_value() { run reg query "$1" /v "$2" | tr -d '\r' | awk -v v="$2" '$1 == v { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'; }

# The installer's pages, from the script CPack made for it beside the package:
# the licence page's text, the title and the last page's choice to run the
# program; then the installer's window itself, which is closed unused.
check_pages() {
    local script licence window pid
    script="$(dirname "$package")/_CPack_Packages/win64/NSIS/project.nsi"
    if [ ! -f "$script" ]; then
        fail "no installer script $script"
        return
    fi
    licence=$(sed -n 's/.*MUI_PAGE_LICENSE "\(.*\)".*/\1/p' "$script")
    if [ -f "$licence" ] && grep -q 'GPL-3.0-or-later' "$licence" && grep -q 'LGPL-3.0' "$licence" &&
       grep -q 'GNU GENERAL PUBLIC LICENSE' "$licence" && ! grep -q 'No license provided' "$licence"; then
        pass "the licence page shows Tallyleaf's licence and Qt's"
    else
        fail "the licence page shows '$licence': $(head -3 "$licence" 2>/dev/null)"
    fi
    grep -q "^ *Name \"Tallyleaf $version\"" "$script" && pass "the installer is named Tallyleaf $version" ||
        fail "the installer's name is $(grep '^ *Name ' "$script")"
    if grep -q '^!define MUI_FINISHPAGE_RUN ".*tallyleaf\.exe"' "$script" &&
       grep -q 'MUI_FINISHPAGE_RUN_TEXT "&\?Run Tallyleaf"' "$script"; then
        pass "the last page offers to run Tallyleaf"
    else
        fail "the last page offers no \"Run Tallyleaf\""
    fi
    "$wine" "$(winepath -w "$package" 2>/dev/null)" </dev/null >/dev/null 2>&1 &
    pid=$!
    window=$(timeout 90 xdotool search --sync --onlyvisible --name "^Tallyleaf $version Setup\$" 2>/dev/null | head -1)
    [ -n "$window" ] && pass "the installer's window is \"$(xdotool getwindowname "$window")\"" ||
        fail "no installer window named \"Tallyleaf $version Setup\" within 90 s"
    run taskkill /f /im "$(basename "$package")" >/dev/null
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}

if [ "$what" = installer ]; then
    listing > "$work/before.txt"
    registry > "$work/registry-before.txt"
    check_pages
    uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tallyleaf'
    if run "$(winepath -w "$package" 2>/dev/null)" /S; then
        pass "the installer ran silently"
    else
        fail "the installer failed"
    fi
    dir="$drive_c/Program Files/Tallyleaf"
    for file in tallyleaf.exe tallyleaf-eval.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll \
                libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll README.txt licenses/qt/LGPL-3.txt licenses/gmp/NOTICE.txt licenses/mpfr/NOTICE.txt licenses/GPL-3.0-or-later.txt licenses/DejaVu-Sans.txt licenses/Roboto-Medium.txt licenses/Material-Icons.txt Uninstall.exe; do
        [ -f "$dir/$file" ] || fail "the installer put no $file into C:\\Program Files\\Tallyleaf"
    done
    [ -z "$(find "$dir" -name 'Qt6Test*')" ] || fail "the installer carries Qt's test library"
    shortcut=$(find "$drive_c" -path '*Start Menu*' -name 'Tallyleaf.lnk' | head -1)
    if [ -z "$shortcut" ]; then
        fail "no Start menu entry Tallyleaf.lnk"
    elif ! LC_ALL=C grep -aq 'Program Files\\Tallyleaf\\tallyleaf\.exe' "$shortcut" &&
         ! iconv -c -f UTF-16LE -t UTF-8 "$shortcut" 2>/dev/null | LC_ALL=C grep -aq 'Program Files\\Tallyleaf\\tallyleaf\.exe'; then
        fail "the Start menu entry does not point at C:\\Program Files\\Tallyleaf\\tallyleaf.exe:"$'\n'"$(strings "$shortcut" | head -5)"
    else
        pass "Start menu entry ${shortcut#"$drive_c"/} opens C:\\Program Files\\Tallyleaf\\tallyleaf.exe"
    fi
    shown=$(reg_value "$uninstall_key" DisplayVersion)
    [ "$shown" = "$version" ] && pass "installed programs list Tallyleaf $shown" ||
        fail "installed programs entry has version '$shown', expected '$version'"
    icon=$(reg_value "$uninstall_key" DisplayIcon)
    case "$icon" in *'Tallyleaf\tallyleaf.exe'*) pass "installed programs entry shows the icon of $icon" ;;
                    *) fail "installed programs entry has icon '$icon'" ;; esac
    type=$(reg_value 'HKCR\.note' '(Default)')
    [ -z "$type" ] && type=$(run reg query 'HKCR\.note' /ve | tr -d '\r' | awk '/REG_SZ/ { print $NF }')
    open=$(run reg query 'HKCR\Tallyleaf.Note\shell\open\command' /ve | tr -d '\r' | grep REG_SZ)
    if [ "$type" = Tallyleaf.Note ] && [[ "$open" == *'tallyleaf.exe" "%1"'* ]]; then
        pass ".note files open with $open"
    else
        fail ".note is '$type', opened by '$open'"
    fi

    check_notices "$dir"
    check_eval "$dir/tallyleaf-eval.exe" "$dir"
    check_window "$dir/tallyleaf.exe"

    run "$dir/Uninstall.exe" /S
    # The uninstaller copies itself away and works on after it returned.
    for _ in $(seq 120); do [ -e "$dir" ] || break; sleep 0.5; done
    sleep 1
    listing > "$work/after.txt"
    left=$(diff "$work/before.txt" "$work/after.txt")
    [ -z "$left" ] && pass "the uninstaller left no file behind" ||
        fail "after uninstalling, drive C: differs:"$'\n'"$left"
    run reg query "$uninstall_key" >/dev/null && fail "the installed programs entry is still there"
    run reg query 'HKCR\Tallyleaf.Note' >/dev/null && fail "the .note file type is still there"
    registry > "$work/registry-after.txt"
    left=$(diff "$work/registry-before.txt" "$work/registry-after.txt")
    [ -z "$left" ] && pass "the uninstaller left no registry key or value behind" ||
        fail "after uninstalling, the registry differs:"$'\n'"$(echo "$left" | head -40)"
else
    folder="$work/Tallyleaf Zählwerk Ω"
    rm -rf "$folder"
    mkdir -p "$folder"
    unzip -q "$package" -d "$folder"
    dir=$(find "$folder" -mindepth 1 -maxdepth 1 -type d | head -1)
    [ -f "$dir/tallyleaf.exe" ] || fail "no tallyleaf.exe at the top of the zip's folder"
    extra=$(cd "$dir" && find . -type f | sort | grep -Ev '^\./(tallyleaf(-eval)?\.exe|Qt6(Core|Gui|Widgets)\.dll|lib(stdc\+\+-6|gcc_s_seh-1|winpthread-1)\.dll|platforms/qwindows\.dll|README\.txt|licenses/.*)$')
    [ -z "$extra" ] && pass "the zip holds only the programs, the DLLs they load, licences and README" ||
        fail "the zip holds more: $extra"
    check_notices "$dir"
    check_eval "$dir/tallyleaf-eval.exe" "$dir"
    check_window "$dir/tallyleaf.exe"
fi

echo "$failures failed"
[ "$failures" -eq 0 ]
