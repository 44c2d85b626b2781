#!/usr/bin/env bash
# Installs what the Windows cross build needs on Debian 12: the mingw-w64
# compilers (posix thread model, for std::thread), wine to run the results,
# the host Qt tools (moc, rcc, uic run on the build machine), meson for GLib,
# GoogleTest's sources, and deb-src lines so Debian's own sources of the
# libraries can be fetched with apt-get source.
# Run as root, or with sudo available. Quick when everything is in place.
set -euo pipefail

pkgs=(mingw-w64 gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix wine wine64
      meson ninja-build cmake pkg-config dpkg-dev autoconf automake libtool gtk-doc-tools xvfb xauth
      googletest qt6-base-dev qt6-base-dev-tools fonts-dejavu-core)

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
# Another apt run (a parallel build, unattended upgrades) may hold the lock.
apt_get() { DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 "$@"; }

updated=0
apt_update() {
    [ "$updated" -eq 1 ] && return 0
    apt_get update -qq
    updated=1
}

missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    apt_update
    apt_get install -y -qq "${missing[@]}"
fi

# deb-src for the Debian suites already configured, written to a file of our
# own so the machine's own lists stay as they are. Both layouts are handled:
# deb822 (Debian 12's debian.sources) and one-line sources.list entries.
srcfile=/etc/apt/sources.list.d/pellacot-deb-src.sources
if ! apt-cache showsrc glib2.0 2>/dev/null | grep -q '^Package:'; then
    tmp=$(mktemp)
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -e "$f" ] && [ "$f" != "$srcfile" ] || continue
        # Keep each stanza whose URIs are Debian's and whose types hold deb,
        # with its type changed to deb-src.
        awk -v RS= -v ORS='\n\n' '
            /(^|\n)Types:([^\n]* )?deb( |\n|$)/ && /(^|\n)URIs:[^\n]*debian/ {
                gsub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' "$f" >>"$tmp"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -e "$f" ] || continue
        sed -n 's/^[[:space:]]*deb[[:space:]]\+\(\(\[[^]]*\][[:space:]]\+\)\?[^[:space:]]*debian.*\)$/\1/p' "$f" |
            while read -r line; do
                # One-line entries become deb822 stanzas in the same file.
                opts=""
                if [[ $line == \[* ]]; then opts=${line%%]*}; line=${line#*] }; fi
                read -r uri suite comps <<<"$line"
                printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n' "$uri" "$suite" "$comps"
                [[ $opts == *signed-by=* ]] && { s=${opts#*signed-by=}; printf 'Signed-By: %s\n' "${s%% *}"; }
                printf '\n'
            done >>"$tmp"
    done
    if [ ! -s "$tmp" ]; then
        echo "No Debian apt source found to add deb-src lines for" >&2
        rm -f "$tmp"
        exit 1
    fi
    echo "Adding deb-src sources in $srcfile"
    "${sudo[@]}" install -m 0644 "$tmp" "$srcfile"
    rm -f "$tmp"
    updated=0
    apt_update
fi
