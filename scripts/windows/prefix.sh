#!/usr/bin/env bash
# Prints the folder where the Windows dependency prefix is kept between runs.
# There is one per machine: scripts/windows/deps.sh keeps a stamp per library
# keyed by that library's recipe, so a changed or added recipe rebuilds only
# the libraries it touches, in place, instead of a whole new prefix.
set -euo pipefail
echo "${XDG_CACHE_HOME:-$HOME/.cache}/pellacot/windows-x86_64"
