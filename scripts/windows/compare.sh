#!/usr/bin/env bash
# Runs pellacot-cli built for Linux and pellacot-cli.exe under wine on the
# same mail files and compares what they write byte for byte: the byte scan
# as txt, csv, NUL-separated and to standard output, and contacts mode as
# JSON, each from an mbox file and from the same messages as a .dbx file.
#   scripts/windows/compare.sh LINUX_CLI WINDOWS_CLI PREFIX CORPUS_DIR
# CORPUS_DIR holds all_real.mbox and all_real.dbx
# (/work/shared/tools/make_corpus.sh or any pair). Prints one line per case
# and each one's wall time on both sides; exits 1 when any output differs.
set -euo pipefail
# shellcheck source=args.sh
. "$(dirname "$0")/args.sh"
needargs 4 'LINUX_CLI WINDOWS_CLI PREFIX CORPUS_DIR' "$@"
linux=$(realpath "$1")
windows=$(realpath "$2")
prefix=$(realpath "$3")
corpus=$(realpath "$4")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# Relative names: the same text names the same file for both programs
# (wine runs the Windows one with this folder as its current one).
ln -s "$corpus/all_real.mbox" mail.mbox
ln -s "$corpus/all_real.dbx" mail.dbx
wine=("$here/wine.sh" --dll-path "$prefix/bin")
"$here/wine.sh" --persist 300

cases=(
    "txt|-o OUT"
    "csv|--csv -o OUT"
    "null-stdout|-0 -o -"
    "txt-stdout|-o -"
    "contacts-json|-c -F json -o OUT"
)
failed=0
for box in mail.mbox mail.dbx; do
    for c in "${cases[@]}"; do
        name=${c%%|*}
        read -r -a args <<<"${c#*|}"
        for side in linux windows; do
            out=$side-$name-$box.out
            run=()
            for a in "${args[@]}"; do run+=("${a/OUT/$out}"); done
            start=$(date +%s.%N)
            if [ "$side" = linux ]; then
                cmd=("$linux" -q -y -j 2 "${run[@]}" "$box")
            else
                cmd=("${wine[@]}" "$windows" -q -y -j 2 "${run[@]}" "$box")
            fi
            if [ "${args[-1]}" = - ]; then
                "${cmd[@]}" >"$out" 2>"$out.err" || echo "$side $name $box: exit status $?" >&2
            else
                "${cmd[@]}" 2>"$out.err" || echo "$side $name $box: exit status $?" >&2
            fi
            end=$(date +%s.%N)
            printf -v "t_$side" '%.1f' "$(echo "$end - $start" | bc)"
        done
        a=linux-$name-$box.out
        b=windows-$name-$box.out
        if [ -s "$a" ] && cmp -s "$a" "$b"; then
            echo "same: $name $box ($(wc -c <"$a") bytes; linux ${t_linux}s, wine ${t_windows}s)"
        else
            echo "DIFFERENT: $name $box (linux $(wc -c <"$a" 2>/dev/null || echo -) bytes, windows $(wc -c <"$b" 2>/dev/null || echo -) bytes)"
            cmp "$a" "$b" | head -n 3 || true
            head -c 300 "$b.err" || true
            failed=1
        fi
    done
done
exit $failed
