#!/usr/bin/env bash
# Builds the scanner benchmark and runs it on a generated 256 MiB mailbox and
# on the real-mail corpus repeated to 256 MiB.
#   scripts/scanbench.sh [ROUNDS]
# The corpus (SpamAssassin public corpus as a mail folder file) is built once
# into /tmp/corpus by ../shared/tools/make_corpus.sh when that tool is there.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLACOT_BUILD_BENCH=ON \
      -DPELLACOT_BUILD_TESTS=OFF -DPELLACOT_BUILD_UI=OFF >/dev/null
ninja -C build-bench pellacot_scanbench >/dev/null
./build-bench/bench/pellacot_scanbench --rounds "$rounds"
corpus=/tmp/corpus/all_real.dbx
tool=../shared/tools/make_corpus.sh
if [ ! -f "$corpus" ] && [ -x "$(command -v npm)" ] && [ -f "$tool" ]; then
    bash "$tool" /tmp/corpus
fi
if [ -f "$corpus" ]; then
    ./build-bench/bench/pellacot_scanbench --repeat "$corpus" --rounds "$rounds"
fi
