#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Puts the licence identifier line at the top of every source file of the
# project that lacks it: C++ files get "// SPDX-License-Identifier: ...",
# CMake, shell and Python files "# SPDX-License-Identifier: ...", as their
# first line or, after a "#!" line, as their second. Running it again
# changes nothing.
#
#   bash scripts/spdx-headers.sh            add the line where it is missing
#   bash scripts/spdx-headers.sh --check    list the files that lack it, exit 1 if any
#
# The files are those git tracks, or without git every file outside build
# folders.
set -euo pipefail
cd "$(dirname "$0")/.."

identifier="SPDX-License-Identifier: GPL-3.0-or-later"
check=0
case "${1:-}" in
    --check) check=1 ;;
    "") ;;
    *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

list_files() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z
    else
        find . -path './build*' -prune -o -path './.git' -prune -o -type f -printf '%P\0'
    fi
}

# The comment form of the file's language, or nothing for a file that is
# not source code.
comment_for() {
    case "${1##*/}" in
        *.cpp | *.cc | *.cxx | *.c | *.h | *.hpp) echo "//" ;;
        CMakeLists.txt | *.cmake | *.sh | *.py) echo "#" ;;
        *.*) ;;
        *) # a script without an extension, known by its "#!" line
            local first=
            IFS= read -r first <"$1" || true
            if [[ "$first" == '#!'* ]]; then echo "#"; fi ;;
    esac
}

# The whole work is one function, called on the last line together with
# exit: bash reads a script as it runs it, and this script is one of the
# files it rewrites.
main() {
    missing=0
    while IFS= read -r -d '' file; do
        [ -f "$file" ] || continue
        comment=$(comment_for "$file")
        [ -n "$comment" ] || continue
        line="$comment $identifier"
        first= second=
        { IFS= read -r first && IFS= read -r second; } <"$file" || true
        if [[ "$first" == '#!'* ]]; then
            [ "$second" = "$line" ] && continue
            at=2
        else
            [ "$first" = "$line" ] && continue
            at=1
        fi
        missing=$((missing + 1))
        if [ "$check" -eq 1 ]; then
            echo "no licence line: $file"
            continue
        fi
        # Rewrite in place, so the file keeps its mode and links.
        tmp=$(mktemp)
        if [ "$at" -eq 2 ]; then
            { head -n 1 "$file"; echo "$line"; tail -n +2 "$file"; } >"$tmp"
        else
            { echo "$line"; cat "$file"; } >"$tmp"
        fi
        cat "$tmp" >"$file"
        rm -f "$tmp"
    done < <(list_files)

    if [ "$check" -eq 1 ] && [ "$missing" -gt 0 ]; then
        echo "$missing files lack the line \"$identifier\"; bash scripts/spdx-headers.sh adds it" >&2
        exit 1
    fi
    [ "$check" -eq 1 ] || echo "licence line added to $missing files"
}
main; exit
