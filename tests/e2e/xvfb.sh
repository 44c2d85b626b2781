# Sourced by the scripts that need a real X server: startxvfb starts Xvfb on a
# display it picks itself and exports DISPLAY once the server accepts clients;
# stopxvfb ends it.
#
# -noreset: without it the server resets whenever its last client leaves,
# and a client that connects during the reset is refused. -displayfd writes
# the display number only once the server listens, so no probing client is
# needed to know it is ready.
xvfbpid=
startxvfb() {
    local displayfile
    displayfile=$(mktemp)
    Xvfb -displayfd 3 -noreset -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp \
        3>"$displayfile" >/dev/null 2>&1 &
    xvfbpid=$!
    for _ in $(seq 1 300); do
        [ -s "$displayfile" ] && break
        kill -0 "$xvfbpid" 2>/dev/null || break
        sleep 0.1
    done
    if [ ! -s "$displayfile" ]; then
        rm -f "$displayfile"
        echo "Xvfb did not start" >&2
        return 1
    fi
    export DISPLAY=:$(head -n1 "$displayfile")
    rm -f "$displayfile"
}
stopxvfb() {
    [ -n "$xvfbpid" ] && kill "$xvfbpid" 2>/dev/null
    xvfbpid=
    return 0
}

# Runs the function named $2 in a fresh folder ($work) holding a copy of the
# program $1 (which then keeps its settings beside itself), on a server of
# its own; the folder and the server go when the script ends.
runinxvfb() {
    work=$(mktemp -d)
    trap 'stopxvfb; rm -rf "$work"' EXIT
    cp "$1" "$work/pellacot"
    unset QT_QPA_PLATFORM
    startxvfb
    "$2"
}
