#!/usr/bin/env bash
# The main window framed by a real window manager (openbox) in a real X
# server, on 1280x900 and 1024x768 screens at 1.5 and 2 times scale: the
# check program $1 asserts that the frame lies on the screen and that no
# control is cut. Skipped (77) when Xvfb or openbox is missing.
set -uo pipefail
check=$1
for tool in Xvfb openbox; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is not installed (apt-get install xvfb openbox)"
        exit 77
    fi
done
source "$(dirname "$0")/xvfb.sh"
unset QT_QPA_PLATFORM
status=0
for screen in 1280x900 1024x768; do
    XVFB_SCREEN=${screen}x24
    startxvfb || exit 1
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    sleep 1
    for scale in 1.5 2; do
        echo "== ${screen} at ${scale}"
        if ! QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$check"; then
            echo "FAILED: ${screen} at ${scale}" >&2
            status=1
        fi
    done
    kill "$wm" 2>/dev/null
    wait "$wm" 2>/dev/null
    stopxvfb
done
exit $status
