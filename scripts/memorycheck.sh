#!/usr/bin/env bash
# Measures the memory of pellacot-cli in contacts mode on hostile input:
#   1. a crafted .dbx whose free space holds overlapping blocks (craftdbx.py),
#      read for headers (-c) and with bodies (-c -b): peak RSS by /usr/bin/time;
#   2. standard input fed an endless mbox at a steady rate (mboxfeed.py):
#      RSS sampled every second, then each stop signal in turn; the exit
#      status must be 128 + the signal and the output end on a whole line.
#
#   scripts/memorycheck.sh [CLI] [SIZE] [SECONDS]
#
# CLI defaults to build/src/cli/pellacot-cli, SIZE (of the .dbx) to 16M,
# SECONDS (of feeding before each signal) to 8. Memory is a measurement, not
# a test: the script prints figures and fails only on a wrong exit status or
# a broken last line.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cli=${1:-$root/build/src/cli/pellacot-cli}
size=${2:-16M}
seconds=${3:-8}
work=$(mktemp -d "${TMPDIR:-/tmp}/pellacot-memory-XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0

peak() { sed -n 's/.*Maximum resident set size (kbytes): //p' "$1"; }

python3 "$root/scripts/craftdbx.py" "$work/crafted.dbx" "$size"
for mode in "-c" "-c -b"; do
    /usr/bin/time -v "$cli" -q -y $mode -o "$work/out.txt" "$work/crafted.dbx" 2>"$work/time.txt"
    printf 'crafted %s .dbx, %-6s peak RSS %8s kB\n' "$size" "$mode" "$(peak "$work/time.txt")"
done

for signal in TERM INT HUP; do
    mkfifo "$work/fifo"
    python3 "$root/scripts/mboxfeed.py" 20 >"$work/fifo" &
    feeder=$!
    "$cli" -q -y -c -o "$work/out.txt" - <"$work/fifo" 2>/dev/null &
    run=$!
    samples=()
    for ((s = 0; s < seconds; s++)); do
        sleep 1
        samples+=("$(sed -n 's/^VmRSS:[[:space:]]*//p' "/proc/$run/status" 2>/dev/null)")
    done
    kill -"$signal" "$run"
    # A run that does not heed the signal is let go by ending its input.
    ignored=""
    for ((t = 0; t < 50; t++)); do
        kill -0 "$run" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$run" 2>/dev/null; then
        ignored=" (still running 5 s after the signal, RSS $(sed -n 's/^VmRSS:[[:space:]]*//p' "/proc/$run/status"))"
        status=1
    fi
    kill "$feeder" 2>/dev/null
    wait "$run"
    code=$?
    wait "$feeder" 2>/dev/null
    rm -f "$work/fifo"
    expected=$((128 + $(kill -l "$signal")))
    last=$(tail -c 2 "$work/out.txt" | od -An -c | tr -d ' ')
    printf 'stdin 20 MB/s, SIG%-4s RSS each second: %s; exit %s (want %s), last bytes %s%s\n' \
        "$signal" "${samples[*]}" "$code" "$expected" "$last" "$ignored"
    [[ $code == "$expected" && $last == '\r\n' ]] || status=1
done
exit $status
