#!/usr/bin/env bash
# Peak memory of contacts mode on messages with huge headers, for each number
# of threads: an mbox of eight messages whose To field fills 16 MiB with the
# same 800,000 addresses (the longest header a source hands out), read by
# pellacot-cli -c -j N, with and without the message texts. The peak should
# hardly grow with N: the batches under way are bounded in bytes, a message
# too large to share that bound is parsed alone, and no thread keeps what a
# large message made it allocate. Prints the peak RSS of each run.
#
#   scripts/contactsmemory.sh [BUILD_DIR] [WORK_DIR] [THREADS...]
#
# BUILD_DIR holds src/cli/pellacot-cli (default <repo>/build); the mbox is
# built once into WORK_DIR (default /tmp/pellacot-contactsmemory).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
work=${2:-/tmp/pellacot-contactsmemory}
shift $(($# > 2 ? 2 : $#))
threads=("$@")
[ ${#threads[@]} -eq 0 ] && threads=(1 2 4 8)
cli=$build/src/cli/pellacot-cli
[ -x "$cli" ] || { echo "no $cli: build it first" >&2; exit 1; }
mkdir -p "$work"
mbox=$work/huge-headers.mbox
if [ ! -f "$mbox" ]; then
    python3 - "$mbox" <<'PY'
import sys
size = 16 * 1024 * 1024 - 300
addresses = bytearray()
k = 0
while len(addresses) < size:
    addresses += b"u%d@example.com, " % k
    k += 1
field = b"To: " + bytes(addresses[:size])
field = field[:field.rfind(b",")]
with open(sys.argv[1], "wb") as out:
    for i in range(8):
        out.write(b"From x@example.com Mon Jan  1 00:00:00 2024\nFrom: h%d@example.com\n" % i + field +
                  b"\nSubject: s\n\nbody\n\n")
PY
fi
printf '%-8s %-8s %12s\n' threads texts 'peak RSS'
for texts in no yes; do
    for n in "${threads[@]}"; do
        flags=(-c -q -j "$n" -y -o "$work/out.txt")
        [ "$texts" = yes ] && flags+=(-b)
        /usr/bin/time -f '%M' -o "$work/rss" "$cli" "${flags[@]}" "$mbox"
        printf '%-8s %-8s %9s MiB\n' "$n" "$texts" "$(($(cat "$work/rss") / 1024))"
    done
done
