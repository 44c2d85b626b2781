# Sourced by the scripts that drive the window with xdotool on a server of
# xvfb.sh. There is no window manager: a window gets the focus before each key.
#
# waitwindow TITLE [PID]: the first visible window whose title matches TITLE
# (a regular expression), waited for up to a minute and a half; gives up at
# once when the process PID has ended.
waitwindow() {
    local w
    for _ in $(seq 1 900); do
        w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
        [ -n "$w" ] && { echo "$w"; return 0; }
        [ -z "${2:-}" ] || kill -0 "$2" 2>/dev/null || break
        sleep 0.1
    done
    echo "no window $1 appeared" >&2
    return 1
}
# key WINDOW KEYS: focuses the window and sends it the keys.
key() { xdotool windowfocus --sync "$1"; xdotool key --clearmodifiers "$2"; }
# waitexit PID: waits up to 30 s for the process to end; its exit status.
waitexit() {
    for _ in $(seq 1 300); do kill -0 "$1" 2>/dev/null || { wait "$1"; return $?; }; sleep 0.1; done
    echo "program did not end" >&2; kill "$1"; return 1
}
# harvest WINDOW MAILBOX: types the mailbox's path into the main window just
# started (its mailbox box has the focus), goes to the Output page and runs.
harvest() {
    xdotool windowfocus --sync "$1"
    sleep 0.3
    xdotool type --delay 5 "$2"
    key "$1" ctrl+Tab
    sleep 0.3
    key "$1" alt+r
}
