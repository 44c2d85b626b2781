#!/usr/bin/env bash
# Times contacts mode against the byte scan on about 1 GiB of real mail as a
# .dbx mail folder, page-cached, in one run (pellacot_contactsbench):
#   bare read   read the file in 4096-byte blocks, memchr for '<'
#   byte scan   scanmailbox over the same file
#   contacts    the messages' headers read into a contact table
# and prints the ratio contacts/byte scan (goal <= 1), then the peak RSS of
# contacts mode alone (pellacot_contacts).
#
#   scripts/contactsbench.sh [CACHE_DIR] [ROUNDS]
#
# The big file is built once into CACHE_DIR by scripts/bigcorpus.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${1:-/tmp/pellacot-contactsbench}
rounds=${2:-3}
big=$("$root/scripts/bigcorpus.sh" "$cache")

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
