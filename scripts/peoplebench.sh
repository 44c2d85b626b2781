#!/usr/bin/env bash
# Scores people mode on labelled personal archives (scripts/personal_archive.py,
# two seeds), beside mu and notmuch on the same mail, and measures what people
# mode costs against contacts mode on the same input in the same run.
#
#   scripts/peoplebench.sh [WORKDIR] [CORPUS.mbox]
#
# For each seed it prints one line per tool (recall over the people the owner
# wrote to, precision over what it gives less the neutral one-way senders,
# right names, whether an owner address was given):
#   pellacot --people       owner found on its own: Inbox.mbox + Sent.mbox,
#                           the .dbx pair, the Maildir with .Sent, and one
#                           mbox of all the mail (no Sent folder to go by)
#   pellacot --people --me  the owner's addresses given
#   pellacot -c             contacts mode: everyone
#   mu cfind --personal     mu with the owner's addresses (maildir-utils)
#   notmuch address         the recipients of the owner's mail (notmuch)
# Then the time and peak memory of contacts mode and people mode (JSON
# output, 5 runs each, best of) on CORPUS (default: the personal archive of
# seed 1 repeated to about 40 MB), as a ratio.
#
# Needs: python3, a built pellacot-cli (PELLACOT_CLI, default
# build/src/cli/pellacot-cli), /usr/bin/time; mu and notmuch when present
# (apt-get install maildir-utils notmuch), make_dbx.py for the .dbx files
# (MAKE_DBX, default ../shared/tools/make_dbx.py beside the repository).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
cli=${PELLACOT_CLI:-$root/build/src/cli/pellacot-cli}
work=${1:-/tmp/peoplebench}
corpus=${2:-}
export MAKE_DBX=${MAKE_DBX:-$(cd "$root/.." && pwd)/shared/tools/make_dbx.py}
[ -f "$MAKE_DBX" ] || MAKE_DBX=/work/shared/tools/make_dbx.py
score="python3 $here/people_score.py"
mkdir -p "$work"

owners() { python3 -c "import json,sys; print(' '.join(json.load(open(sys.argv[1]))['owner']))" "$1"; }

for seed in 1 2; do
    dir=$work/seed$seed
    rm -rf "$dir"
    python3 "$here/personal_archive.py" "$dir" --seed "$seed" >"$work/seed$seed.txt"
    labels=$dir/labels.json
    read -r -a me <<<"$(owners "$labels")"
    echo "== seed $seed: $(cat "$work/seed$seed.txt")"
    cat "$dir/Inbox.mbox" "$dir/Sent.mbox" >"$dir/all.mbox"

    run() {  # title, output, pellacot-cli arguments...
        local title=$1 out=$2
        shift 2
        "$cli" -q -y -F json -o "$out" "$@"
        $score "$labels" "$out" --title "$title"
    }
    run "people mbox (found)" "$dir/p-mbox.json" --people "$dir/Inbox.mbox" "$dir/Sent.mbox"
    if [ -f "$dir/Inbox.dbx" ]; then
        run "people dbx (found)" "$dir/p-dbx.json" --people "$dir/Inbox.dbx" "$dir/Sent Items.dbx"
    fi
    run "people Maildir (found)" "$dir/p-maildir.json" --people "$dir/Maildir"
    run "people one mbox (found)" "$dir/p-all.json" --people "$dir/all.mbox"
    "$cli" -y -F json -o /dev/null --people "$dir/all.mbox" 2>&1 | grep '^Owner:' | sed 's/^/    /'
    memes=()
    for a in "${me[@]}"; do memes+=(--me "$a"); done
    run "people mbox (--me)" "$dir/p-me.json" --people "${memes[@]}" "$dir/Inbox.mbox" "$dir/Sent.mbox"
    run "people one mbox (--me)" "$dir/p-me-all.json" --people "${memes[@]}" "$dir/all.mbox"
    run "contacts -c (everyone)" "$dir/c.json" -c "$dir/Inbox.mbox" "$dir/Sent.mbox"

    if command -v mu >/dev/null; then
        muhome=$dir/mu
        mymu=()
        for a in "${me[@]}"; do mymu+=(--my-address="$a"); done
        mu init --muhome="$muhome" --maildir="$dir/Maildir" "${mymu[@]}" >/dev/null
        mu index --muhome="$muhome" >/dev/null 2>&1
        mu cfind --muhome="$muhome" --personal --format=csv >"$dir/mu.csv" 2>/dev/null || true
        $score "$labels" "$dir/mu.csv" --format csv --title "mu cfind --personal"
    fi
    if command -v notmuch >/dev/null; then
        config=$dir/notmuch-config
        other=$(printf '%s;' "${me[@]:1}")
        printf '[database]\npath=%s\n[user]\nname=Owner\nprimary_email=%s\nother_email=%s\n[new]\ntags=new\n' \
            "$dir/Maildir" "${me[0]}" "${other%;}" >"$config"
        NOTMUCH_CONFIG=$config notmuch new >/dev/null 2>&1
        query=$(printf 'from:%s or ' "${me[@]}")
        NOTMUCH_CONFIG=$config notmuch address --output=recipients "${query% or }" >"$dir/notmuch.txt"
        $score "$labels" "$dir/notmuch.txt" --format lines --title "notmuch address"
    fi
done

# What people mode costs beside contacts mode, on the same input, in the same
# run: the best of 5 of each, alternating.
if [ -z "$corpus" ]; then
    corpus=$work/big.mbox
    : >"$corpus"
    while [ "$(stat -c %s "$corpus")" -lt 40000000 ]; do cat "$work/seed1/all.mbox" >>"$corpus"; done
fi
best() {  # mode arguments...: "seconds max-rss-KiB", the best of 5
    local t best_t= best_m=
    for _ in 1 2 3 4 5; do
        t=$({ /usr/bin/time -f '%e %M' "$cli" -q -y -F json -o /dev/null "$@" "$corpus" >/dev/null; } 2>&1 | tail -1)
        if [ -z "$best_t" ] || python3 -c "import sys; sys.exit(0 if float('${t% *}') < float('$best_t') else 1)"; then
            best_t=${t% *}
            best_m=${t#* }
        fi
    done
    echo "$best_t $best_m"
}
read -r ct cm <<<"$(best -c)"
read -r pt pm <<<"$(best --people)"
echo "== cost on $(basename "$corpus") ($(($(stat -c %s "$corpus") / 1000000)) MB)"
printf '  contacts -c:  %ss  %s KiB\n  --people:     %ss  %s KiB\n' "$ct" "$cm" "$pt" "$pm"
python3 -c "print('  people / contacts: time %.2fx, memory %.2fx' % ($pt / $ct, $pm / $cm))"
