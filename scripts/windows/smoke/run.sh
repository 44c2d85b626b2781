#!/usr/bin/env bash
# Builds the smoke programs against a Windows dependency prefix and runs them
# under wine, checking what they print:
#   scripts/windows/smoke/run.sh PREFIX BUILD_DIR
# - smoke_names: GMime decodes an encoded word and a raw Latin-1 name;
# - smoke_window_app: a Qt window comes up and quits by itself, once on the
#   windows platform in Xvfb and once on the offscreen platform (no display);
# - smoke_tests: GoogleTest tests, listed and run by ctest through wine.
set -euo pipefail

# shellcheck source=args.sh
. "$(dirname "$0")/../args.sh"
needargs 2 'PREFIX BUILD_DIR' "$@"
prefix=$(realpath "$1")
build=$(realpath -m "$2")
wine=("$repo/scripts/windows/wine.sh" --dll-path "$prefix/bin")
# A window that cannot reach its display waits forever: give every run a limit.
limit=(timeout --kill-after=10 180)

failures=0
check() {
    local what=$1 expected=$2 actual=$3
    if [ "$actual" = "$expected" ]; then
        echo "ok: $what"
    else
        echo "FAILED: $what" >&2
        echo "  expected: $expected" >&2
        echo "  actual:   $actual" >&2
        failures=$((failures + 1))
    fi
}

cmake -S "$here/smoke" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
    -DPELLACOT_WINDOWS_PREFIX="$prefix" >/dev/null
cmake --build "$build" -j "${PELLACOT_JOBS:-$(nproc)}"

# The Windows C runtime writes text-mode newlines (CR LF) to the console.
names=$("${limit[@]}" "${wine[@]}" "$build/smoke_names.exe" | tr -d '\r')
echo "$names"
check "GMime decodes names" \
    "$(printf 'J\xc3\xb6rg <j@example.com> 4ac3b67267\nJ\xc3\xb6rg Raw <r@example.com> 4ac3b6726720526177')" \
    "$names"

label=4ac3b67267203c6a406578616d706c652e636f6d3e
# The window needs a wine session of its own that starts with Xvfb's display.
"$repo/scripts/windows/wine.sh" --settle
window=$("${limit[@]}" xvfb-run -a "${wine[@]}" "$build/smoke_window_app.exe" | tr -d '\r')
"$repo/scripts/windows/wine.sh" --settle
echo "$window"
check "window on the windows platform in Xvfb" \
    "platform windows style windowsvista visible 1 label $label" "$window"

# Wine drops QT_* variables, so the platform is chosen by argument.
window=$(env -u DISPLAY "${limit[@]}" "${wine[@]}" "$build/smoke_window_app.exe" -platform offscreen |
    tr -d '\r')
echo "$window"
check "window on the offscreen platform" "platform offscreen style fusion visible 1 label $label" \
    "$window"

# One wine session for all the tests instead of one per test.
"$repo/scripts/windows/wine.sh" --settle
"$repo/scripts/windows/wine.sh" --persist 15
if ! env -u DISPLAY ctest --test-dir "$build" --output-on-failure --no-tests=error; then
    failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
    echo "Windows smoke test: $failures check(s) failed" >&2
    exit 1
fi
echo "Windows smoke test passed"
