#!/usr/bin/env bash
# Harvests one mailbox with the window program as a user does, typed into the
# window in Xvfb and driven with xdotool, and prints the SHA-256 and size of
# the output file it wrote: the same run for the Linux window and for
# pellacot.exe under wine gives the same bytes.
#   scripts/windows/windowharvest.sh PROGRAM_FOLDER MAILBOX
# PROGRAM_FOLDER holds pellacot or pellacot.exe (with its DLLs, as unzipped);
# it is copied, so the copy is portable and writes beside itself.
set -euo pipefail
# shellcheck source=args.sh
. "$(dirname "$0")/args.sh"
needargs 2 'PROGRAM_FOLDER MAILBOX' "$@"
work=$(mktemp -d)
cp -r "$1/." "$work/"
mailbox=$(realpath "$2")
# shellcheck source=../../tests/e2e/xvfb.sh
. "$repo/tests/e2e/xvfb.sh"
# shellcheck source=../../tests/e2e/xdo.sh
. "$repo/tests/e2e/xdo.sh"
trap 'stopxvfb; rm -rf "$work"' EXIT
cd "$work"
if [ -f pellacot.exe ]; then
    "$here/wine.sh" --settle
    program=("$here/wine.sh" ./pellacot.exe)
    # wine shows the Unix root as drive Z:.
    typed="Z:${mailbox//\//\\}"
else
    program=(./pellacot)
    typed=$mailbox
fi
XVFB_SCREEN=1280x1024x24 startxvfb
start=$(date +%s.%N)
"${program[@]}" >/dev/null 2>&1 &
pid=$!
wid=$(waitwindow '^Pellacot$' "$pid")
harvest "$wid" "$typed"
box=$(waitwindow '^Confirm$' "$pid")  # the closing question once the run ends
end=$(date +%s.%N)
key "$box" Return
sleep 0.5
key "$wid" Escape
waitexit "$pid" || true
echo "$(sha256sum <Pellacot_Output.txt | cut -d' ' -f1) $(stat -c %s Pellacot_Output.txt) bytes, run $(echo "$end - $start" | bc) s"
