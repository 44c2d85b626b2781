#!/usr/bin/env bash
# Prints the folder where the Windows dependency prefix is kept between runs:
# one per version of the files that build it (everything under
# scripts/windows but the smoke test, and the CMake toolchain file), so a
# change to any of them builds a new prefix instead of reusing a stale one.
set -euo pipefail
cd "$(dirname "$0")/../.."
hash=$(find scripts/windows -path scripts/windows/smoke -prune -o -type f -print |
    LC_ALL=C sort | { cat; echo cmake/mingw-w64-x86_64.cmake; } |
    while IFS= read -r f; do
        printf '%s\n' "$f"
        cat "$f"
    done | sha256sum | cut -c1-12)
echo "${XDG_CACHE_HOME:-$HOME/.cache}/pellacot/windows-$hash"
