# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by scripts/windows-qt.sh and scripts/windows-mpfr.sh: how both keep
# a library for Windows in a cache folder outside the build tree. Each
# defines say MESSAGE (to standard error) and usable FOLDER (true when the
# folder holds a complete library) before calling these.

# take_cached VARIABLE CACHE DEST WHAT OPTION [FIX]: ends the script, having
# printed the library's folder DEST, when the environment variable VARIABLE
# names an archive (see take_archive) or DEST already holds a library; when
# neither and OPTION is --no-build, ends it with status 3. Otherwise returns,
# for the caller to build the library.
take_cached() {
    local variable=$1 cache=$2 dest=$3 what=$4 option=$5 fix=${6:-}
    if [ -n "${!variable:-}" ]; then
        take_archive "${!variable}" "$cache" "$dest" "$what" "$fix"
    fi
    if usable "$dest"; then
        echo "$dest"
        exit 0
    fi
    if [ "$option" = --no-build ]; then
        say "no archive given ($variable) and none unpacked or built in $cache"
        exit 3
    fi
}

# take_archive ARCHIVE CACHE DEST WHAT [FIX]: makes DEST the one top folder
# of the .tar.xz ARCHIVE, prints DEST and ends the script. Unpacked once:
# DEST/.tallyleaf-source keeps the archive's checksum, and a second call with
# the same archive only compares it. WHAT names what the folder must be, for
# the message when it is not; FIX, when given, is a command run on the
# unpacked folder before it is checked.
take_archive() {
    local archive=$1 cache=$2 dest=$3 what=$4 fix=${5:-} sum top
    [ -f "$archive" ] || { say "no archive at $archive"; exit 1; }
    sum=$(sha256sum "$archive" | cut -d' ' -f1)
    if usable "$dest" && [ "$(cat "$dest/.tallyleaf-source" 2>/dev/null)" = "archive $sum" ]; then
        echo "$dest"
        exit 0
    fi
    say "unpacking $archive into $dest"
    mkdir -p "$cache"
    unpacking=$(mktemp -d "$cache/.unpack.XXXXXX")
    trap 'rm -rf "$unpacking"' EXIT
    tar -C "$unpacking" -xJf "$archive" || { say "cannot unpack $archive"; exit 1; }
    top=$(find "$unpacking" -mindepth 1 -maxdepth 1 -type d)
    if [ "$(printf '%s\n' "$top" | wc -l)" -ne 1 ]; then
        say "$archive does not hold $what"
        exit 1
    fi
    [ -z "$fix" ] || $fix "$top"
    usable "$top" || { say "$archive does not hold $what"; exit 1; }
    echo "archive $sum" > "$top/.tallyleaf-source"
    rm -rf "$dest"
    mv "$top" "$dest"
    echo "$dest"
    exit 0
}

# fetch_sources WORK PACKAGE[=VERSION]...: downloads Debian source packages
# of the release the host runs into the current folder, with a source list
# of its own kept in WORK, so the host's apt configuration stays as it is and
# no root is needed. Fails, having shown the end of apt's log, when it cannot.
fetch_sources() {
    local work=$1 mirror suite
    shift
    mirror=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
    mirror=${mirror:-http://deb.debian.org/debian}
    suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
    mkdir -p "$work/apt/lists/partial" "$work/apt/parts"
    cat > "$work/apt/parts/source.sources" <<SOURCES
Types: deb-src
URIs: $mirror
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    local options=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/apt/parts"
                   -o Dir::State::Lists="$work/apt/lists" -o Debug::NoLocking=1)
    if ! apt-get "${options[@]}" update >"$work/apt.log" 2>&1 ||
       ! apt-get "${options[@]}" source --download-only "$@" >>"$work/apt.log" 2>&1; then
        tail -5 "$work/apt.log" >&2
        return 1
    fi
}
