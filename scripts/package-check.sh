#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package twice, in two folders one after the other (the
# second without the compiler cache), and checks the result: the two .deb
# files are the same bytes; lintian (info tags included) finds no error, no
# warning and no hardening tag;
# hardening-check passes on both programs; the desktop entry and the
# AppStream metadata validate; the package depends on Debian's MPFR, which
# the programs link (and which brings GMP); the package holds the licence and
# the notices of the embedded fonts and icons.
#
#   bash scripts/package-check.sh [FIRST_DIR [SECOND_DIR]]
#       (default: build-package and build-package-again)
set -euo pipefail
cd "$(dirname "$0")/.."
first=${1:-build-package}
second=${2:-build-package-again}

# Both builds take the time stamp of the commit at the start, so a commit
# made while they run does not tell them apart.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && git log -1 >/dev/null 2>&1; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
    export SOURCE_DATE_EPOCH
fi
deb=$(bash scripts/package.sh "$first" | tail -n 1)
# The second build compiles everything afresh: objects from the compiler
# cache would hide any difference between the two folders.
again=$(CCACHE_DISABLE=1 bash scripts/package.sh "$second" | tail -n 1)
echo "built $deb and $again"
if ! cmp "$deb" "$again"; then
    echo "the two builds differ:" >&2
    if command -v diffoscope >/dev/null 2>&1; then
        diffoscope --text - "$deb" "$again" | head -n 60 >&2 || true
    fi
    exit 1
fi
echo "the two builds are the same bytes"

report=$(lintian --display-info --fail-on error,warning "$deb") || {
    echo "$report" >&2
    exit 1
}
[ -n "$report" ] && echo "$report"
if grep -E '^[A-Z]: [^ ]+: hardening-' <<<"$report" >&2; then
    echo "lintian reports missing hardening" >&2
    exit 1
fi
echo "lintian: no errors, no warnings, no hardening tags"

# The correctly rounded functions call Debian's MPFR, whose package brings
# GMP under it.
depends=$(dpkg-deb -f "$deb" Depends)
if ! grep -qE "(^|, )libmpfr6( |,|$)" <<<"$depends"; then
    echo "the package does not depend on libmpfr6: $depends" >&2
    exit 1
fi
echo "the package depends on libmpfr6"

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"
# Fortification is checked in the compile commands by scripts/package.sh.
# The control flow check looks for the IBT and SHSTK property, which the
# linker keeps only when every object has it, and Debian 12's C start files
# lack it: no program linked there passes (/bin/ls fails it too).
hardening-check --nofortify --nocfprotection "$tree/usr/bin/tallyleaf" "$tree/usr/bin/tallyleaf-eval"

desktop-file-validate "$tree"/usr/share/applications/*.desktop
appstreamcli validate --no-net --pedantic "$tree"/usr/share/metainfo/*.metainfo.xml

doc=$tree/usr/share/doc/tallyleaf
missing=0
for file in copyright licenses/DejaVu-Sans.txt \
    licenses/Roboto-Medium.txt licenses/Material-Icons.txt; do
    if [ ! -s "$doc/$file" ]; then
        echo "the package lacks /usr/share/doc/tallyleaf/$file" >&2
        missing=1
    fi
done
grep -q '/usr/share/common-licenses/GPL-3' "$doc/copyright" || {
    echo "the package's copyright file does not point at the GPL's text" >&2
    missing=1
}
for stanza in 'License: GPL-3+' 'Files: embedded/DejaVuSans.ttf' \
    'Files: embedded/Roboto-Medium.ttf' 'Files: embedded/MaterialIcons-Regular.ttf'; do
    if ! grep -qx "$stanza" "$doc/copyright"; then
        echo "the package's copyright file has no \"$stanza\"" >&2
        missing=1
    fi
done
[ "$missing" -eq 0 ]
echo "the package holds the licence and the notices"
