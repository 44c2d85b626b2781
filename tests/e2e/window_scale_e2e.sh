#!/usr/bin/env bash
# The main window on a 1280x900 screen at 1, 1.5 and 2 times scale, in a real
# X server (Xvfb): the whole window, status bar included, lies on the screen.
# With PELLACOT_E2E_SHOTS=folder a screenshot of each is kept there.
set -euo pipefail
program=$1
screenwidth=1280
screenheight=900

inner() {
    cd "$work"
    local scale
    for scale in 1 1.5 2; do
        QT_SCALE_FACTOR=$scale ./pellacot 2>"$work/stderr.txt" & pid=$!
        wid=
        for _ in $(seq 1 300); do
            wid=$(xdotool search --onlyvisible --name '^Pellacot$' 2>/dev/null | head -n1 || true)
            [ -n "$wid" ] && break
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        [ -n "$wid" ] || { echo "window did not appear at scale $scale" >&2; cat "$work/stderr.txt" >&2; return 1; }
        sleep 0.5  # the first-show placement
        eval "$(xdotool getwindowgeometry --shell "$wid")"
        echo "scale $scale: window at $X,$Y, $WIDTH x $HEIGHT"
        if [ -n "${PELLACOT_E2E_SHOTS:-}" ]; then
            mkdir -p "$PELLACOT_E2E_SHOTS"
            import -window root "$PELLACOT_E2E_SHOTS/scale-$scale.png"
        fi
        if [ "$X" -lt 0 ] || [ "$Y" -lt 0 ] || [ $((X + WIDTH)) -gt $screenwidth ] ||
            [ $((Y + HEIGHT)) -gt $screenheight ]; then
            echo "scale $scale: the window does not fit on the ${screenwidth}x$screenheight screen" >&2
            return 1
        fi
        if [ "$scale" = 1 ] && [ "$X,$Y" != "239,133" ]; then
            echo "scale 1: the window left its designed place though it fits there" >&2
            return 1
        fi
        xdotool windowfocus --sync "$wid"
        xdotool key --clearmodifiers Escape
        for _ in $(seq 1 300); do
            [ -z "$(xdotool search --onlyvisible --name '^Pellacot$' 2>/dev/null || true)" ] && break
            sleep 0.1
        done
        wait "$pid"
    done
}
source "$(dirname "$0")/xvfb.sh"
XVFB_SCREEN=${screenwidth}x${screenheight}x24 runinxvfb "$program" inner
