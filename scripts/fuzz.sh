#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each one for a while on a copy of its
# seed corpus, then prints what every run did.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS per target (default 600); TARGET is any of scanner filter profile
# history separator dbx mail pst books (default all). Environment:
#   PELLACOT_FUZZ_BUILD     build folder (default <repo>/build-fuzz)
#   PELLACOT_FUZZ_OUT       work folder for corpora, logs and findings
#                           (default <repo>/fuzz-out, ignored by git)
#   PELLACOT_FUZZ_PARALLEL  targets run at the same time (default 2)
# Findings are kept in <work>/<target>/artifacts/; the exit status is 1 when
# any target found a crash or a broken property.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-600}
[[ $# -gt 0 ]] && shift
targets=("$@")
[[ ${#targets[@]} -eq 0 ]] && targets=(scanner filter profile history separator dbx mail pst books)
build=${PELLACOT_FUZZ_BUILD:-$root/build-fuzz}
out=${PELLACOT_FUZZ_OUT:-$root/fuzz-out}
parallel=${PELLACOT_FUZZ_PARALLEL:-2}

# The scanner's interesting inputs span several 4096-byte blocks: let it try
# long inputs at once instead of growing them slowly.
extraflags() {
    case $1 in
        scanner) echo -len_control=0 ;;
        *) echo ;;
    esac
}

maxlen() {
    case $1 in
        scanner) echo 65536 ;;
        dbx) echo 200000 ;;
        pst) echo 300000 ;;
        mail) echo 400000 ;;
        books) echo 200000 ;;
        profile) echo 8192 ;;
        separator) echo 16 ;;
        *) echo 4096 ;;
    esac
}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DPELLACOT_BUILD_FUZZ=ON \
    -DPELLACOT_BUILD_UI=OFF -DPELLACOT_BUILD_TESTS=OFF >/dev/null
nice ninja -C "$build" "${targets[@]/#/fuzz_}"

runone() {
    local target=$1 work=$out/$1
    mkdir -p "$work/corpus" "$work/artifacts"
    cp -n "$root/fuzz/corpus/$target/"* "$work/corpus/" 2>/dev/null || true
    local status=0
    nice -n 10 "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len="$(maxlen "$target")" \
        $(extraflags "$target") -timeout=30 -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" \
        >"$work/log" 2>&1 || status=$?
    echo "$status" >"$work/status"
}

running=0
for target in "${targets[@]}"; do
    if [[ ! -x $build/fuzz/fuzz_$target ]]; then
        echo "no such target: $target" >&2
        exit 2
    fi
    echo "fuzzing $target for ${seconds}s ..."
    runone "$target" &
    running=$((running + 1))
    if ((running >= parallel)); then
        wait -n || true
        running=$((running - 1))
    fi
done
wait

found=0
printf '\n%-10s %12s %8s %7s %7s %8s  %s\n' target executions exec/s cov ft corpus result
for target in "${targets[@]}"; do
    work=$out/$target
    log=$work/log
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1 || true)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
    corpus=$(sed -n 's/.* corp: \([0-9]*\/[0-9A-Za-z]*\).*/\1/p' <<<"$last")
    artifacts=$(find "$work/artifacts" -type f | wc -l)
    result="nothing found"
    if [[ $(cat "$work/status") != 0 || $artifacts -gt 0 ]]; then
        result="FOUND: $(grep -m1 -E 'property violated|ERROR: (AddressSanitizer|libFuzzer)|runtime error' "$log" || echo "exit $(cat "$work/status")")"
        result+=" ($(find "$work/artifacts" -type f | tr '\n' ' '))"
        found=1
    fi
    printf '%-10s %12s %8s %7s %7s %8s  %s\n' "$target" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" \
        "${corpus:-?}" "$result"
done
exit "$found"
