#!/usr/bin/env bash
# Starts the real pellacot in Xvfb three times: to close it with Escape, to
# harvest a generated mailbox by typing into the window, and to stop a long
# run with SIGTERM (as a logout does); checks the exit status, the settings
# file, the temporary file and the output file's bytes.
set -euo pipefail
program=$1

inner() {
    cd "$work"
    start() {
        ./pellacot 2>"$work/stderr.txt" & pid=$!
        wid=$(waitwindow '^Pellacot$' "$pid") && return 0
        cat "$work/stderr.txt" >&2
        return 1
    }

    # 1. Start and close with Escape: exit status 0, settings written.
    start
    key "$wid" Escape
    waitexit "$pid"
    grep -q '^Separator=13&10' pellacot.ini || { echo "settings file not written" >&2; return 1; }
    echo "smoke: closed with Escape, exit 0"

    # 2. A harvest typed into the window.
    printf 'From: <Ann@Example.org>\r\nTo: <bob@example.org>, <ann@example.org>\r\n<x y@z.org>' > mail.dbx
    start
    harvest "$wid" "$work/mail.dbx"
    for _ in $(seq 1 100); do [ -s Pellacot_Output.txt ] && grep -q bob Pellacot_Output.txt && break; sleep 0.1; done
    # The closing question: Yes (the default button) continues without opening the file.
    box=
    for _ in $(seq 1 300); do
        box=$(xdotool search --onlyvisible --name '^Confirm$' 2>/dev/null | head -n1 || true)
        [ -n "$box" ] && break
        sleep 0.1
    done
    [ -n "$box" ] || { echo "closing question not shown" >&2; return 1; }
    key "$box" Return
    sleep 0.3
    key "$wid" Escape
    waitexit "$pid"
    printf 'E-mail Address\r\nann@example.org\r\nbob@example.org\r\n' > expected.txt
    cmp -s Pellacot_Output.txt expected.txt || { echo "unexpected output:"; od -c Pellacot_Output.txt; return 1; }
    grep -q "mail.dbx" dbx.his || { echo "mailbox not in the history" >&2; return 1; }
    echo "harvest: output file as expected"

    # 3. SIGTERM during a run acts as the close box: the run is cancelled, the
    #    settings saved, the temporary file removed, and the program ends with 0.
    seq 1 1500000 | sed 's/.*/<user&@example.org> some text/' > big.dbx
    rm -f pellacot.ini Pellacot_Output.txt
    start
    harvest "$wid" "$work/big.dbx"
    for _ in $(seq 1 300); do [ -e autoremove.tmp ] && break; sleep 0.05; done
    [ -e autoremove.tmp ] || { echo "the run did not start" >&2; return 1; }
    kill -TERM "$pid"
    waitexit "$pid" || { echo "SIGTERM: exit status not 0" >&2; return 1; }
    [ ! -e autoremove.tmp ] || { echo "SIGTERM left the temporary file" >&2; return 1; }
    grep -q '^Separator=13&10' pellacot.ini || { echo "SIGTERM: settings not saved" >&2; return 1; }
    [ "$(tail -c 2 Pellacot_Output.txt | od -An -c | tr -d ' ')" = '\r\n' ] ||
        { echo "SIGTERM: the output does not end on a whole line" >&2; return 1; }
    echo "sigterm: run cancelled, settings saved, exit 0"
}
source "$(dirname "$0")/xvfb.sh"
source "$(dirname "$0")/xdo.sh"
runinxvfb "$program" inner
