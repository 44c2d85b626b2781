#!/usr/bin/env bash
# pellacot-cli against ripgrep and against a bare read of the file, on two
# page-cached mailboxes of about 1 GiB, every figure in this one run so that
# the ratios compare like with like:
#   real       copies of the real corpus as a .dbx (scripts/bigcorpus.sh)
#   generated  the scanner benchmark's dense generated mailbox
# For each: the byte scan with its default threads and with one, ripgrep
# listing every <token> that looks like an address (piped into wc -l), and a
# bare pass (read 4096-byte blocks, memchr for '<', timed in its process);
# on the real mail also
# contacts mode. It prints the ratios the goals are set in:
#   byte scan / rg pipeline      <= 0.5
#   byte scan / bare memchr pass <= 2
#   contacts / byte scan         <= 3
#   peak RSS of the byte scan    <  64 MiB
#
#   bench/cli_bench.sh [ROUNDS]
# ROUNDS (default 3): best of that many runs of each command, alternating.
# BUILD (default build-bench2): the Release build folder, configured here.
# Needs the Debian packages time and ripgrep (installed when missing, as root).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
build=${BUILD:-build-bench2}

missing=()
[ -x /usr/bin/time ] || missing+=(time)
command -v rg >/dev/null || missing+=(ripgrep)
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" = 0 ]; then
        apt-get install -y "${missing[@]}" >/dev/null
    else
        echo "missing: ${missing[*]} (apt-get install ${missing[*]})" >&2
        exit 1
    fi
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLACOT_BUILD_BENCH=ON \
      -DPELLACOT_BUILD_TESTS=OFF -DPELLACOT_BUILD_UI=OFF >/dev/null
ninja -C "$build" pellacot-cli pellacot_scanbench >/dev/null
cli=$PWD/$build/src/cli/pellacot-cli
scanbench=$PWD/$build/bench/pellacot_scanbench

work=$(mktemp -d /tmp/pellacot-clibench-XXXXXX)
trap 'rm -rf "$work"' EXIT
real=$(scripts/bigcorpus.sh)
# The scanner benchmark writes its generated mailbox into the folder given.
"$scanbench" --size 1024 --workdir "$work" --only reference --rounds 1 >/dev/null
generated=$work/generated-1024MiB.dbx

pattern='<[A-Za-z0-9._@-]+>'
out=$work/out.txt
q() { printf '%q' "$1"; }
declare -A best peak

# Runs a command ROUNDS times (alternating with the others of its file);
# keeps the best elapsed time and the largest peak RSS.
measure() {
    local key=$1 command=$2 elapsed kib
    /usr/bin/time -f "%e %M" -o "$work/time" bash -c "$command" >/dev/null
    read -r elapsed kib <"$work/time"
    if [ -z "${best[$key]:-}" ] || awk -v a="$elapsed" -v b="${best[$key]}" 'BEGIN { exit !(a < b) }'; then
        best[$key]=$elapsed
    fi
    if [ -z "${peak[$key]:-}" ] || [ "$kib" -gt "${peak[$key]}" ]; then peak[$key]=$kib; fi
}

echo "load $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores (at the start); best of $rounds rounds"
for name in real generated; do
    file=${!name}
    cat "$file" >/dev/null  # into the page cache
    echo "$name: $file ($(stat -L -c %s "$file") bytes)"
    for ((round = 1; round <= rounds; ++round)); do
        measure "$name/bytes" "$(q "$cli") -q -y -o $(q "$out") $(q "$file")"
        measure "$name/bytes-j1" "$(q "$cli") -q -y -j1 -o $(q "$out") $(q "$file")"
        measure "$name/rg" "rg -a -o '$pattern' $(q "$file") | wc -l"
        # The bare pass is timed inside its process, after a warm-up pass.
        mbs=$("$scanbench" --mailbox "$file" --only reference --rounds 1 | awk '{ print $2 }')
        seconds=$(awk -v b="$(stat -L -c %s "$file")" -v r="$mbs" 'BEGIN { printf "%.3f", b / 1e6 / r }')
        if [ -z "${best[$name/bare]:-}" ] || awk -v a="$seconds" -v b="${best[$name/bare]}" 'BEGIN { exit !(a < b) }'; then
            best[$name/bare]=$seconds
        fi
        peak[$name/bare]=0
        if [ "$name" = real ]; then
            measure "$name/contacts" "$(q "$cli") -q -y -c -o $(q "$out") $(q "$file")"
            measure "$name/contacts-j1" "$(q "$cli") -q -y -c -j1 -o $(q "$out") $(q "$file")"
        fi
    done
done
echo "load $(cut -d' ' -f1-3 /proc/loadavg) (at the end)"
echo

printf '%-22s %9s %10s\n' command elapsed "peak RSS"
for key in real/bytes real/bytes-j1 real/contacts real/contacts-j1 real/rg real/bare \
           generated/bytes generated/bytes-j1 generated/rg generated/bare; do
    printf '%-22s %7.2f s %7.1f MiB\n' "$key" "${best[$key]}" "$(awk -v k="${peak[$key]}" 'BEGIN { print k / 1024 }')"
done
echo "(rg maps the file into memory: its peak RSS counts the mailbox's cached pages)"
echo
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
for name in real generated; do
    echo "$name:"
    echo "  byte scan / rg pipeline      $(ratio "${best[$name/bytes]}" "${best[$name/rg]}")  (one thread $(ratio "${best[$name/bytes-j1]}" "${best[$name/rg]}"); goal <= 0.50)"
    echo "  byte scan / bare memchr pass $(ratio "${best[$name/bytes]}" "${best[$name/bare]}")  (one thread $(ratio "${best[$name/bytes-j1]}" "${best[$name/bare]}"); goal <= 2)"
    echo "  byte scan peak RSS           $(awk -v k="${peak[$name/bytes]}" 'BEGIN { printf "%.1f", k / 1024 }') MiB (goal < 64)"
done
echo "real:"
echo "  contacts / byte scan         $(ratio "${best[real/contacts]}" "${best[real/bytes]}")  (one thread each $(ratio "${best[real/contacts-j1]}" "${best[real/bytes-j1]}"); goal <= 3)"
echo "  contacts peak RSS            $(awk -v k="${peak[real/contacts]}" 'BEGIN { printf "%.1f", k / 1024 }') MiB"
