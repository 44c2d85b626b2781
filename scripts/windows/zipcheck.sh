#!/usr/bin/env bash
# Checks the Windows zip as a user gets it: unzipped into a fresh folder with
# nothing of the build or the dependency prefix on wine's search path, each
# program must start. pellacot-cli.exe prints its version and harvests a small
# mailbox; pellacot.exe (when the zip has it) must show its window in Xvfb,
# found with xdotool, and end when asked to close. A DLL or plugin missing
# from the zip fails here.
#   scripts/windows/zipcheck.sh ZIP
set -euo pipefail
# shellcheck source=args.sh
. "$(dirname "$0")/args.sh"
needargs 1 'ZIP' "$@"
zip=$(realpath "$1")
work=$(mktemp -d)
# shellcheck source=../../tests/e2e/xvfb.sh
. "$repo/tests/e2e/xvfb.sh"
# shellcheck source=../../tests/e2e/xdo.sh
. "$repo/tests/e2e/xdo.sh"
trap 'stopxvfb; rm -rf "$work"' EXIT
(cd "$work" && unzip -q "$zip")
dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n1)
wine=("$here/wine.sh")
failures=0
check() {  # NAME EXPECTED ACTUAL
    if [ "$2" = "$3" ]; then
        echo "ok: $1"
    else
        echo "FAILED: $1: expected [$2], got [$3]" >&2
        failures=$((failures + 1))
    fi
}

version=$(sed -n 's/^project(Pellacot VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
"$here/wine.sh" --settle
got=$(cd "$dir" && timeout 120 env -u DISPLAY "${wine[@]}" ./pellacot-cli.exe --version | tr -d '\r')
check "pellacot-cli.exe --version from the zip" "pellacot-cli $version" "$got"
printf 'From: Ann <ann@example.org>\nTo: Bob <bob@example.net>\n\nhi <carol@example.com>\n' >"$work/mail.eml"
got=$(cd "$dir" && timeout 120 env -u DISPLAY "${wine[@]}" ./pellacot-cli.exe -q -o - ../mail.eml |
    tr -d '\r' | tr '\n' ' ')
check "pellacot-cli.exe harvests from the zip" "E-mail Address ann@example.org bob@example.net carol@example.com " "$got"

if [ -f "$dir/pellacot.exe" ]; then
    # A wine session of its own that starts with Xvfb's display.
    "$here/wine.sh" --settle
    XVFB_SCREEN=1280x1024x24 startxvfb
    (cd "$dir" && timeout 180 "${wine[@]}" ./pellacot.exe >/dev/null 2>&1) &
    apppid=$!
    window=$(waitwindow '^Pellacot' "$apppid" || true)
    check "pellacot.exe shows its window from the zip" "yes" "$([ -n "$window" ] && echo yes || echo no)"
    if [ -n "$window" ]; then
        echo "window: $(xdotool getwindowname "$window")"
        # Escape closes the window as its close box does.
        key "$window" Escape
    fi
    ended=no
    for _ in $(seq 1 30); do
        if ! kill -0 "$apppid" 2>/dev/null; then
            ended=yes
            break
        fi
        sleep 1
    done
    check "pellacot.exe ends when its window is closed" "yes" "$ended"
    kill "$apppid" 2>/dev/null || true
    "$here/wine.sh" --end
fi
[ "$failures" -eq 0 ]
