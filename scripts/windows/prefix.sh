#!/usr/bin/env bash
# Prints the folder where the Windows dependency prefix is kept between runs:
# one per version of the files that decide what goes into it (the build
# script, the toolchain list, our libintl and iconv header, the CMake
# toolchain file), so a change to any of them builds a new prefix instead of
# reusing a stale one.
set -euo pipefail
cd "$(dirname "$0")/../.."
hash=$({ ls scripts/windows/deps.sh scripts/windows/toolchain.sh cmake/mingw-w64-x86_64.cmake
         find scripts/windows/libintl scripts/windows/libiconv -type f | LC_ALL=C sort; } |
    while IFS= read -r f; do
        printf '%s\n' "$f"
        cat "$f"
    done | sha256sum | cut -c1-12)
echo "${XDG_CACHE_HOME:-$HOME/.cache}/pellacot/windows-$hash"
