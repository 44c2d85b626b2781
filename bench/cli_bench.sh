#!/usr/bin/env bash
# pellacot-cli against ripgrep and grep doing the nearest thing they can (list
# every <token> that looks like an address) on one page-cached mailbox, all in
# this one run so that the ratios compare like with like.
#
#   bench/cli_bench.sh [MAILBOX]
# Without MAILBOX a mailbox of SIZE_MIB (default 1024) MiB is generated into a
# fresh folder under /tmp, which is removed at the end. ROUNDS (default 3): best
# of that many runs of each command. BUILD (default build-bench2): the Release
# build folder, configured and built here.
#
# Each command runs under /usr/bin/time -f "%e %U %S %M": elapsed, user and
# system cpu seconds, peak RSS in KiB. For a pipeline the peak is that of its
# largest process. Needs the Debian packages time and ripgrep (installed with
# apt-get when missing and running as root).
set -euo pipefail
cd "$(dirname "$0")/.."
size=${SIZE_MIB:-1024}
rounds=${ROUNDS:-3}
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
      -DPELLACOT_BUILD_TESTS=OFF >/dev/null
ninja -C "$build" pellacot-cli pellacot_scanbench >/dev/null
cli=$PWD/$build/src/cli/pellacot-cli

work=$(mktemp -d /tmp/pellacot-clibench-XXXXXX)
trap 'rm -rf "$work"' EXIT
if [ $# -ge 1 ]; then
    mailbox=$1
else
    # The scanner benchmark writes its generated mailbox into the folder given;
    # one pass over it alone is the cheapest way to get the file.
    "$PWD/$build/bench/pellacot_scanbench" --size "$size" --workdir "$work" --only reference --rounds 1 >/dev/null
    mailbox=$work/generated-${size}MiB.dbx
fi
[ -s "$mailbox" ] || { echo "no mailbox: $mailbox" >&2; exit 1; }
cat "$mailbox" >/dev/null  # into the page cache

pattern='<[A-Za-z0-9._@-]+>'
out=$work/x.txt
q() { printf '%q' "$1"; }
declare -A commands=(
    [pellacot-cli]="$(q "$cli") -q -y -o $(q "$out") $(q "$mailbox")"
    [rg]="rg -a -o '$pattern' $(q "$mailbox") | wc -l"
    [grep]="LC_ALL=C grep -aoE '$pattern' $(q "$mailbox") | wc -l"
)
order=(pellacot-cli rg grep)
declare -A best cpu peak result

echo "mailbox  $mailbox ($(stat -c %s "$mailbox") bytes), best of $rounds rounds, alternating"
echo "load     $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores (at the start)"
for ((round = 1; round <= rounds; ++round)); do
    for name in "${order[@]}"; do
        /usr/bin/time -f "%e %U %S %M" -o "$work/time" bash -c "${commands[$name]}" >"$work/stdout"
        read -r elapsed user system kib <"$work/time"
        total=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
        if [ -z "${best[$name]:-}" ] || awk -v a="$elapsed" -v b="${best[$name]}" 'BEGIN { exit !(a < b) }'; then
            best[$name]=$elapsed
        fi
        if [ -z "${cpu[$name]:-}" ] || awk -v a="$total" -v b="${cpu[$name]}" 'BEGIN { exit !(a < b) }'; then
            cpu[$name]=$total
        fi
        if [ -z "${peak[$name]:-}" ] || [ "$kib" -gt "${peak[$name]}" ]; then peak[$name]=$kib; fi
        if [ "$name" = pellacot-cli ]; then
            result[$name]="$(($(wc -l <"$out") - 1)) addresses kept (doubles and longer than 35 left out)"
        else
            result[$name]="$(tr -d ' ' <"$work/stdout") <tokens> listed"
        fi
        printf 'round %d  %-13s %6.2f s elapsed  %6.2f s cpu  %7.1f MiB\n' "$round" "$name" "$elapsed" "$total" \
            "$(awk -v k="$kib" 'BEGIN { print k / 1024 }')"
    done
done
echo "load     $(cut -d' ' -f1-3 /proc/loadavg) (at the end)"
echo
printf '%-13s %10s %10s %12s   %s\n' command elapsed cpu "peak RSS" output
for name in "${order[@]}"; do
    printf '%-13s %8.2f s %8.2f s %8.1f MiB   %s\n' "$name" "${best[$name]}" "${cpu[$name]}" \
        "$(awk -v k="${peak[$name]}" 'BEGIN { print k / 1024 }')" "${result[$name]}"
done
echo "(rg maps the file into memory: its peak RSS counts the mailbox's cached pages)"
echo
awk -v c="${best[pellacot-cli]}" -v r="${best[rg]}" -v g="${best[grep]}" \
    -v cc="${cpu[pellacot-cli]}" -v rc="${cpu[rg]}" -v gc="${cpu[grep]}" -v m="${peak[pellacot-cli]}" 'BEGIN {
    printf "pellacot-cli / rg    %.2f elapsed, %.2f cpu (goal <= 0.50)\n", c / r, (rc > 0 ? cc / rc : 0)
    printf "pellacot-cli / grep  %.2f elapsed, %.2f cpu\n", c / g, (gc > 0 ? cc / gc : 0)
    printf "pellacot-cli peak RSS %.1f MiB (goal < 64 MiB)\n", m / 1024
}'
