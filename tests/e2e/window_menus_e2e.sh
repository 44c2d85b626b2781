#!/usr/bin/env bash
# Escape and the menu bar in a real X server (Xvfb): Alt+F opens the File
# menu, Escape closes it, the next Escape leaves the menu bar, and only then
# does Escape close the window (exit status 0, settings written). There is no
# window manager: the window is given the focus before every key.
set -euo pipefail
program=$1

inner() {
    cd "$work"
    ./pellacot 2>"$work/stderr.txt" & pid=$!
    wid=
    for _ in $(seq 1 300); do
        wid=$(xdotool search --onlyvisible --name '^Pellacot$' 2>/dev/null | head -n1 || true)
        [ -n "$wid" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$wid" ] || { echo "window did not appear" >&2; cat "$work/stderr.txt" >&2; return 1; }

    key() {
        xdotool windowfocus --sync "$wid" 2>/dev/null || { echo "the window has gone before the key $1" >&2; return 1; }
        xdotool key --clearmodifiers "$1"
    }
    # The program's visible windows: the main window, and a menu while one is open.
    windows() { xdotool search --onlyvisible --class pellacot 2>/dev/null | wc -l; }
    waitwindows() {
        for _ in $(seq 1 100); do [ "$(windows)" -eq "$1" ] && return 0; sleep 0.1; done
        echo "$2: expected $1 visible windows, found $(windows)" >&2
        return 1
    }
    # The window still answers: Alt+F opens its menu once more.
    answers() {
        key alt+f
        waitwindows 2 "$1 (the File menu did not open again: has the window gone?)"
        key Escape
        waitwindows 1 "$1 (the menu did not close)"
        key Escape
    }
    waitexit() {
        for _ in $(seq 1 300); do
            kill -0 "$pid" 2>/dev/null || break
            # A closed program is a zombie until waited for: its window is gone.
            [ -z "$(xdotool search --onlyvisible --name '^Pellacot$' 2>/dev/null || true)" ] && break
            sleep 0.1
        done
        wait "$pid"
    }

    waitwindows 1 "at start"
    key alt+f
    waitwindows 2 "Alt+F opens the File menu"
    key Escape
    waitwindows 1 "the first Escape closes the menu"
    key Escape                                        # leaves the menu bar, must not close the window
    answers "after Alt+F, Escape, Escape"
    echo "menus: Alt+F, Escape, Escape keeps the window"

    # A right click's pop-up takes its Escape too.
    xdotool mousemove --window "$wid" 100 110 click 3
    waitwindows 2 "a right click opens the What's this? pop-up"
    key Escape
    waitwindows 1 "Escape closes the pop-up"
    answers "after the pop-up's Escape"
    echo "menus: Escape in a pop-up keeps the window"

    key Escape
    waitexit
    grep -q '^Separator=13&10' pellacot.ini || { echo "settings file not written" >&2; return 1; }
    echo "menus: Escape with nothing open closes the window, exit 0"
}
source "$(dirname "$0")/xvfb.sh"
XVFB_SCREEN=1280x900x24 runinxvfb "$program" inner
