#!/usr/bin/env bash
# Times contacts mode against the byte scan on about 1 GiB of real mail as a
# .dbx mail folder, page-cached, in one run (pellacot_contactsbench):
#   bare read   read the file in 4096-byte blocks, memchr for '<'
#   byte scan   scanmailbox over the same file
#   contacts    the messages' headers read into a contact table
# and prints the ratio contacts/byte scan (goal <= 3), then the peak RSS of
# contacts mode alone (pellacot_contacts).
#
#   scripts/contactsbench.sh [CACHE_DIR] [ROUNDS]
#
# The big file is built once into CACHE_DIR (default /tmp/pellacot-contactsbench)
# from copies of the real corpus (/work/corpus/all_real.mbox, or $PELLACOT_CORPUS):
# each copy has its digits permuted in the mbox text, so that addresses and
# ids stay distinct between copies, and the whole is made a .dbx by
# make_dbx.py. Set PELLACOT_BENCH_MIB for another size (default 1024).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${1:-/tmp/pellacot-contactsbench}
rounds=${2:-3}
corpus=${PELLACOT_CORPUS:-/work/corpus/all_real.mbox}
mib=${PELLACOT_BENCH_MIB:-1024}
makedbx=${PELLACOT_MAKE_DBX:-$root/../shared/tools/make_dbx.py}
[ -f "$makedbx" ] || makedbx=/work/shared/tools/make_dbx.py
mkdir -p "$cache"
big=$cache/contacts-${mib}MiB.dbx

if [ ! -f "$big" ]; then
    echo "building $big from copies of $corpus ..." >&2
    python3 - "$corpus" "$cache/contacts-${mib}MiB.mbox" "$mib" <<'PY'
import random, sys
src, out, mib = sys.argv[1], sys.argv[2], int(sys.argv[3])
data = open(src, 'rb').read()
# The .dbx is about 1.17 times the mbox (CR LF lines, blocks, index).
target = mib * 1024 * 1024 / 1.17
digits = b'0123456789'
with open(out, 'wb') as o:
    written, copy = 0, 0
    while written < target:
        perm = list(digits)
        if copy:
            random.Random(copy).shuffle(perm)
        o.write(data.translate(bytes.maketrans(digits, bytes(perm))))
        written += len(data)
        copy += 1
print(copy, 'copies', file=sys.stderr)
PY
    python3 "$makedbx" "$cache/contacts-${mib}MiB.mbox" "$big.part" >&2
    mv "$big.part" "$big"
    rm -f "$cache/contacts-${mib}MiB.mbox"
fi

build=$root/build-bench
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLACOT_BUILD_BENCH=ON \
      -DPELLACOT_BUILD_TESTS=OFF -DPELLACOT_BUILD_UI=OFF >/dev/null
ninja -C "$build" pellacot_contactsbench pellacot_contacts >/dev/null

cat "$big" >/dev/null  # into the page cache
# The three passes, round after round in one process (best wall-clock and
# CPU time of each, and the ratios).
"$build/bench/pellacot_contactsbench" --rounds "$rounds" "$big"
# Peak memory of contacts mode alone, as a process of its own: the file's
# pages are read into a window, so only the contact table should grow.
/usr/bin/time -f '%M' -o "$cache/rss" "$build/bench/pellacot_contacts" --stats "$big" \
    >"$cache/contacts.jsonl" 2>"$cache/stats"
grep -v '^damaged' "$cache/stats" | sed 's/^/driver     /'
printf 'driver     peak RSS %.1f MB for %.1f MB of mail\n' "$(awk '{print $1 / 1024}' "$cache/rss")" \
    "$(stat -c %s "$big" | awk '{print $1 / 1e6}')"
