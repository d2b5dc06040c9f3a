#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Provides GMP and MPFR for Windows x64 (static libraries, mingw-w64) in a
# cache folder outside the build tree and prints that folder's path on
# standard output (all else goes to standard error), so scripts can say
# mpfr=$(bash scripts/windows-mpfr.sh). The folder holds include/ (gmp.h,
# mpfr.h), lib/ (libgmp.a, libmpfr.a and pkgconfig/ with gmp.pc and mpfr.pc,
# which find the folder wherever it is) and licenses/ (both libraries' own
# licence texts).
#
#   TALLYLEAF_WINDOWS_MPFR_ARCHIVE=FILE.tar.xz  unpack this archive (an
#       archive made by this script or one with the same layout: one top
#       folder with include/, lib/ and licenses/). Unpacked once; a second call
#       with the same archive only compares its checksum.
#   without it                                  use the GMP and MPFR that an
#       earlier call left in the cache, whichever way they came; with none
#       there, build them from Debian's own gmp and mpfr4 sources (the
#       versions of the installed libgmp-dev and libmpfr-dev, so Windows runs
#       the MPFR that Linux runs) with Debian's mingw-w64. About 10 minutes on
#       two cores. TALLYLEAF_WINDOWS_MPFR_PACK=FILE.tar.xz also packs the result.
#   TALLYLEAF_WINDOWS_MPFR_CACHE=DIR            the cache folder (default
#       ${XDG_CACHE_HOME:-$HOME/.cache}/tallyleaf).
#
# --no-build: never build from source; exit with status 3 instead.
# Exits with status 3, having said why, when there is no GMP and MPFR to use
# and none can be made (no archive and --no-build, or no way to fetch the
# sources).
set -euo pipefail
. "$(dirname "$0")/windows-cache.sh"

say() { echo "windows-mpfr: $*" >&2; }

# A binary package's version, without the suffix of a rebuild of the same source.
installed() { dpkg-query -W -f '${Version}' "$1" 2>/dev/null | sed 's/+b[0-9]*$//' || true; }
gmp_deb=$(installed libgmp-dev)
mpfr_deb=$(installed libmpfr-dev)
mpfr_version=$(sed 's/^[0-9]*://; s/-[^-]*$//' <<<"${mpfr_deb:-4.2.0-1}")
cache=${TALLYLEAF_WINDOWS_MPFR_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tallyleaf}
dest="$cache/gmp-mpfr-windows-x64-$mpfr_version"

# A usable tree has both static libraries, their headers, their pkg-config
# files and their licence texts.
usable() {
    local file
    for file in include/gmp.h include/mpfr.h lib/libgmp.a lib/libmpfr.a lib/pkgconfig/gmp.pc \
                lib/pkgconfig/mpfr.pc licenses/GMP-COPYING.LESSERv3 licenses/GMP-COPYINGv3 \
                licenses/MPFR-COPYING.LESSER licenses/MPFR-COPYING; do
        [ -f "$1/$file" ] || return 1
    done
}

# The pkg-config files name the folder they are in, not the one they were
# made in, so the tree works wherever it lies.
relocate() { sed -i 's|^prefix=.*|prefix=${pcfiledir}/../..|' "$1"/lib/pkgconfig/*.pc; }

take_cached TALLYLEAF_WINDOWS_MPFR_ARCHIVE "$cache" "$dest" \
    "one folder of GMP and MPFR for Windows (include/, lib/, licenses/)" "${1:-}" relocate

# The source build: Debian's gmp and mpfr4 sources as Debian patched them,
# configured for mingw-w64 as static libraries only.
for tool in x86_64-w64-mingw32-gcc-posix dpkg-source m4 make; do
    command -v "$tool" >/dev/null 2>&1 || { say "the source build needs $tool (scripts/deps.sh installs it)"; exit 3; }
done
say "no archive given: building GMP and MPFR $mpfr_version for Windows from Debian's gmp and mpfr4 sources (about 10 minutes on two cores)"
work=$(mktemp -d "${TMPDIR:-/tmp}/tallyleaf-windows-mpfr.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

sources=(gmp${gmp_deb:+=$gmp_deb} mpfr4${mpfr_deb:+=$mpfr_deb})
fetch_sources "$work" "${sources[@]}" || { say "cannot fetch the sources ${sources[*]}"; exit 3; }
dpkg-source -x gmp_*.dsc gmp-src >unpack.log 2>&1 || { tail -5 unpack.log >&2; exit 1; }
dpkg-source -x mpfr4_*.dsc mpfr-src >>unpack.log 2>&1 || { tail -5 unpack.log >&2; exit 1; }

# Debian's GMP source leaves out the manual (doc/), which its configure
# script and top Makefile still name.
sed -i 's| doc/Makefile||; /"doc\/Makefile") CONFIG_FILES/d' gmp-src/configure
sed -i 's/^\(SUBDIRS = .*\) doc\(.*\)$/\1\2/' gmp-src/Makefile.in
grep -q 'doc/Makefile' gmp-src/configure && { say "the manual's Makefile is still named in GMP's configure"; exit 1; }

prefix="$work/gmp-mpfr-windows-x64"
cc=x86_64-w64-mingw32-gcc-posix
jobs=$(nproc 2>/dev/null || echo 2)
# build NAME CONFIGURE-OPTION...: configures, builds and installs one library.
build() {
    local name=$1
    shift
    say "building $name (log: $work/$name.log)"
    (cd "$name-src" &&
        ./configure --host=x86_64-w64-mingw32 --prefix="$prefix" --enable-static --disable-shared CC=$cc "$@" &&
        nice make -j"$jobs" && make install) >"$name.log" 2>&1 || { tail -30 "$name.log" >&2; exit 1; }
}
build gmp
build mpfr --with-gmp="$prefix"
rm -rf "$prefix/share" "$prefix"/lib/*.la
relocate "$prefix"
mkdir -p "$prefix/licenses"
cp gmp-src/COPYING.LESSERv3 "$prefix/licenses/GMP-COPYING.LESSERv3"
cp gmp-src/COPYINGv3 "$prefix/licenses/GMP-COPYINGv3"
cp mpfr-src/COPYING.LESSER "$prefix/licenses/MPFR-COPYING.LESSER"
cp mpfr-src/COPYING "$prefix/licenses/MPFR-COPYING"
usable "$prefix" || { say "the build installed no usable GMP and MPFR"; exit 1; }
if [ -n "${TALLYLEAF_WINDOWS_MPFR_PACK:-}" ]; then
    tar -C "$work" -cJf "$TALLYLEAF_WINDOWS_MPFR_PACK" gmp-mpfr-windows-x64
    say "packed $TALLYLEAF_WINDOWS_MPFR_PACK"
fi
echo "source gmp $gmp_deb, mpfr4 $mpfr_deb" > "$prefix/.tallyleaf-source"
mkdir -p "$cache"
rm -rf "$dest"
mv "$prefix" "$dest"
echo "$dest"
