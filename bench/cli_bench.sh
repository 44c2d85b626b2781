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
# contacts mode and people mode. It prints the ratios the goals are set in:
#   byte scan / rg pipeline      <= 0.5
#   byte scan / bare memchr pass <= 1.2
#   contacts / byte scan         <= 1.0
#   people / contacts            <= 1.1
#   peak RSS of the byte scan    <  64 MiB
# each in elapsed time and in CPU time (user + system), the steadier of the
# two on a machine that others share.
#
#   bench/cli_bench.sh [ROUNDS]
# ROUNDS (default 3): the median of that many runs of each command, alternating.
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
declare -A walls cpus peak

# The median of a list of numbers.
median() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs a command once (ROUNDS times in all, alternating with the others of
# its file); keeps its elapsed and CPU time and the largest peak RSS.
measure() {
    local key=$1 command=$2 elapsed user system kib
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" bash -c "$command" >/dev/null
    read -r elapsed user system kib <"$work/time"
    walls[$key]="${walls[$key]:-} $elapsed"
    cpus[$key]="${cpus[$key]:-} $(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')"
    if [ -z "${peak[$key]:-}" ] || [ "$kib" -gt "${peak[$key]}" ]; then peak[$key]=$kib; fi
}

echo "load $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores (at the start); median of $rounds rounds"
for name in real generated; do
    file=${!name}
    cat "$file" >/dev/null  # into the page cache
    echo "$name: $file ($(stat -L -c %s "$file") bytes)"
    for ((round = 1; round <= rounds; ++round)); do
        measure "$name/bytes" "$(q "$cli") -q -y -o $(q "$out") $(q "$file")"
        measure "$name/bytes-j1" "$(q "$cli") -q -y -j1 -o $(q "$out") $(q "$file")"
        measure "$name/rg" "rg -a -o '$pattern' $(q "$file") | wc -l"
        # The bare pass is timed inside its process, after a warm-up pass
        # (elapsed and CPU rates).
        read -r mbs cpumbs < <("$scanbench" --mailbox "$file" --only reference --rounds 1 |
                                awk '{ gsub(/\)/, ""); print $2, $5 }')
        bytes=$(stat -L -c %s "$file")
        walls[$name/bare]="${walls[$name/bare]:-} $(awk -v b="$bytes" -v r="$mbs" 'BEGIN { printf "%.3f", b / 1e6 / r }')"
        cpus[$name/bare]="${cpus[$name/bare]:-} $(awk -v b="$bytes" -v r="$cpumbs" 'BEGIN { printf "%.3f", b / 1e6 / r }')"
        peak[$name/bare]=0
        if [ "$name" = real ]; then
            measure "$name/contacts" "$(q "$cli") -q -y -c -o $(q "$out") $(q "$file")"
            measure "$name/contacts-j1" "$(q "$cli") -q -y -c -j1 -o $(q "$out") $(q "$file")"
            measure "$name/people" "$(q "$cli") -q -y --people -o $(q "$out") $(q "$file")"
        fi
    done
done
echo "load $(cut -d' ' -f1-3 /proc/loadavg) (at the end)"
echo

declare -A wall cpu
for key in "${!walls[@]}"; do
    wall[$key]=$(median <<<"${walls[$key]}")
    cpu[$key]=$(median <<<"${cpus[$key]}")
done
printf '%-22s %9s %9s %10s\n' command elapsed cpu "peak RSS"
for key in real/bytes real/bytes-j1 real/contacts real/contacts-j1 real/people real/rg real/bare \
           generated/bytes generated/bytes-j1 generated/rg generated/bare; do
    printf '%-22s %7.2f s %7.2f s %7.1f MiB\n' "$key" "${wall[$key]}" "${cpu[$key]}" \
        "$(awk -v k="${peak[$key]}" 'BEGIN { print k / 1024 }')"
done
echo "(rg maps the file into memory: its peak RSS counts the mailbox's cached pages)"
echo
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# One ratio line: elapsed and CPU, and the same with one thread when given.
line() {
    local label=$1 a=$2 b=$3 goal=$4 a1=${5:-} b1=${6:-} one=""
    [ -n "$a1" ] && one="; one thread $(ratio "${wall[$a1]}" "${wall[$b1]}"), cpu $(ratio "${cpu[$a1]}" "${cpu[$b1]}")"
    echo "  $label $(ratio "${wall[$a]}" "${wall[$b]}"), cpu $(ratio "${cpu[$a]}" "${cpu[$b]}")  (goal <= $goal$one)"
}
for name in real generated; do
    echo "$name:"
    line "byte scan / rg pipeline     " "$name/bytes" "$name/rg" 0.50 "$name/bytes-j1" "$name/rg"
    line "byte scan / bare memchr pass" "$name/bytes" "$name/bare" 1.2 "$name/bytes-j1" "$name/bare"
    echo "  byte scan peak RSS           $(awk -v k="${peak[$name/bytes]}" 'BEGIN { printf "%.1f", k / 1024 }') MiB (goal < 64)"
done
echo "real:"
line "contacts / byte scan        " real/contacts real/bytes 1.0 real/contacts-j1 real/bytes-j1
line "people / contacts           " real/people real/contacts 1.1
echo "  contacts peak RSS            $(awk -v k="${peak[real/contacts]}" 'BEGIN { printf "%.1f", k / 1024 }') MiB"
echo "  people peak RSS              $(awk -v k="${peak[real/people]}" 'BEGIN { printf "%.1f", k / 1024 }') MiB"
