#!/usr/bin/env bash
# Makes the Windows zip from a cross build:
#   scripts/windows/package.sh PREFIX BUILD_DIR OUT.zip
# The zip holds one folder, pellacot-VERSION-windows-x86_64, with the
# programs (the compiler's run-time libraries linked in), the DLLs of the
# prefix they need as separate files (so each can be replaced by a newer
# build of the same library), Qt's windows platform and Vista style plugins,
# the manual and the licences. Unzipped anywhere, the programs run from there
# (a portable copy keeps its settings beside them).
set -euo pipefail
# shellcheck source=args.sh
. "$(dirname "$0")/args.sh"
needargs 3 'PREFIX BUILD_DIR OUT.zip' "$@"
prefix=$(realpath "$1")
build=$(realpath "$2")
out=$(realpath -m "$3")
host=x86_64-w64-mingw32
name=$(basename "$out" .zip)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
dir=$stage/$name
mkdir -p "$dir"

programs=()
for p in "$build/src/cli/pellacot-cli.exe" "$build/src/app/pellacot.exe"; do
    [ -f "$p" ] && programs+=("$p")
done
if [ ${#programs[@]} -eq 0 ]; then
    echo "No programs in $build" >&2
    exit 1
fi
cp "${programs[@]}" "$dir/"
plugins=()
if [ -f "$build/src/app/pellacot.exe" ]; then
    mkdir -p "$dir/platforms" "$dir/styles"
    cp "$prefix/plugins/platforms/qwindows.dll" "$dir/platforms/"
    cp "$prefix/plugins/styles/qwindowsvistastyle.dll" "$dir/styles/"
    plugins=("$dir/platforms/qwindows.dll" "$dir/styles/qwindowsvistastyle.dll")
fi

# Every DLL of the prefix that a program, a plugin or another such DLL
# imports, followed to the end; the system's own DLLs stay out.
declare -A have=()
queue=("${programs[@]}" "${plugins[@]}")
while [ ${#queue[@]} -gt 0 ]; do
    f=${queue[0]}
    queue=("${queue[@]:1}")
    while read -r dll; do
        key=${dll,,}
        [ -n "${have[$key]:-}" ] && continue
        if [ -f "$prefix/bin/$dll" ]; then
            have[$key]=1
            cp "$prefix/bin/$dll" "$dir/"
            queue+=("$prefix/bin/$dll")
        fi
    done < <($host-objdump -p "$f" | sed -n 's/^\s*DLL Name: //p')
done
# Nothing may need the compiler's run-time DLLs: they are not shipped.
for f in "$dir"/*.exe "$dir"/*.dll "${plugins[@]}"; do
    if $host-objdump -p "$f" | grep -iE 'DLL Name: (libgcc_s|libstdc\+\+|libwinpthread)' >/dev/null; then
        echo "$f needs a compiler run-time DLL" >&2
        exit 1
    fi
done

cp "$repo/docs/pellacot.html" "$dir/"
mkdir -p "$dir/licences"
cp "$repo/LICENSE" "$dir/licences/pellacot.txt"
# The libraries' own licence texts, from their sources as deps.sh fetched them.
# When the prefix was built elsewhere and its sources are gone, Debian's
# copyright file of the same source package, from the build machine's own
# binary package, stands in (it holds the licence texts or names them).
work=${PELLACOT_WINDOWS_WORK:-$repo/build-windows/deps}
declare -A debiandoc=([glib2.0]=libglib2.0-0 [gmime]=libgmime-3.0-0 [libbfio]=libbfio1 [libpff]=libpff1
    [libolecf]=libolecf1 [qt6-base]=libqt6core6 [libffi]=libffi8 [pcre2]=libpcre2-8-0 [zlib]=zlib1g)
for lib in glib2.0 gmime libbfio libpff libolecf qt6-base libffi pcre2 zlib; do
    src=
    [ -d "$work/src" ] && src=$(find "$work/src" -maxdepth 1 -type d -name "$lib-*" | head -n1)
    if [ -z "$src" ]; then
        copyright=/usr/share/doc/${debiandoc[$lib]}/copyright
        if [ -f "$copyright" ]; then
            cp "$copyright" "$dir/licences/$lib-copyright.txt"
        else
            echo "warning: no licence text found for $lib" >&2
        fi
        continue
    fi
    for f in COPYING COPYING.LIB LICENSE LICENSE.LGPL3 LICENSES/LGPL-3.0-only.txt debian/copyright; do
        [ -f "$src/$f" ] && cp "$src/$f" "$dir/licences/$lib-$(basename "$f" .txt).txt"
    done
done
# Lines end in CR LF in the text files a Windows user opens.
sed -i 's/\r\?$/\r/' "$dir/licences/"*.txt

rm -f "$out"
mkdir -p "$(dirname "$out")"
(cd "$stage" && zip -qr -X "$out" "$name")
echo "$out: $(du -h "$out" | cut -f1), $(find "$dir" -type f | wc -l) files"
