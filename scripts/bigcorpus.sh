#!/usr/bin/env bash
# Prints the path of about 1 GiB of real mail as a .dbx mail folder file,
# building it once into CACHE_DIR (default /tmp/pellacot-contactsbench) from
# copies of the real corpus (/work/corpus/all_real.mbox, or $PELLACOT_CORPUS):
# each copy has its digits permuted in the mbox text, so that addresses and
# ids stay distinct between copies, and the whole is made a .dbx by
# make_dbx.py. PELLACOT_BENCH_MIB sets another size (default 1024).
#   scripts/bigcorpus.sh [CACHE_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${1:-/tmp/pellacot-contactsbench}
corpus=${PELLACOT_CORPUS:-/work/corpus/all_real.mbox}
mib=${PELLACOT_BENCH_MIB:-1024}
makedbx=${PELLACOT_MAKE_DBX:-$root/../shared/tools/make_dbx.py}
[ -f "$makedbx" ] || makedbx=/work/shared/tools/make_dbx.py
mkdir -p "$cache"
big=$cache/contacts-${mib}MiB.dbx
if [ ! -f "$big" ]; then
    [ -f "$corpus" ] || { echo "no corpus at $corpus (../shared/tools/make_corpus.sh makes it)" >&2; exit 1; }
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
echo "$big"
