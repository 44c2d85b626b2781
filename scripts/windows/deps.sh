#!/usr/bin/env bash
# Builds Pellacot's libraries for Windows x86-64 into PREFIX, from Debian's own
# source packages, with the mingw-w64 cross compilers:
#   libintl (a pass-through of ours), libiconv (GLib's win_iconv), libffi,
#   PCRE2, zlib, GLib, GMime, GoogleTest and Qt (Core, Gui, Widgets, Test).
#   scripts/windows/deps.sh PREFIX
# Each library has a stamp in PREFIX/.stamps that names the recipe it was
# built by: a key over its build function, the files and helpers that
# function uses, the compiler and the keys of the libraries it builds on. A
# library whose stamp carries the current key is skipped; one whose recipe
# changed is built again into the same prefix, with the libraries built on
# it. So adding a library or changing one recipe builds only what it touches
# (Qt alone takes some 40 CPU-minutes).
#   scripts/windows/deps.sh --adopt PREFIX
# writes the current keys into the stamps of the libraries PREFIX already
# holds without building anything: for a prefix made before stamps had keys,
# or when a recipe changed in a way that does not change what it builds. Sources and build trees go to a work folder outside the repository's
# tracked files: $PELLACOT_WINDOWS_WORK, by default build-windows/deps.
# Step times go to PREFIX/.stamps/times.log as well as to the output.
# The toolchain (scripts/windows/toolchain.sh) is installed first unless
# PELLACOT_WINDOWS_SKIP_TOOLCHAIN=1.
set -euo pipefail
shopt -s inherit_errexit

adopt=0
if [ "${1:-}" = --adopt ]; then
    adopt=1
    shift
fi
if [ $# -ne 1 ]; then
    echo "usage: $0 [--adopt] PREFIX" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
prefix=$(realpath -m "$1")
work=$(realpath -m "${PELLACOT_WINDOWS_WORK:-$repo/build-windows/deps}")
jobs=${PELLACOT_JOBS:-$(nproc)}
stamps=$prefix/.stamps

host=x86_64-w64-mingw32
export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib
export STRIP=$host-strip WINDRES=$host-windres RC=$host-windres NM=$host-nm

[ "${PELLACOT_WINDOWS_SKIP_TOOLCHAIN:-0}" = 1 ] || "$here/toolchain.sh"

mkdir -p "$prefix" "$stamps" "$work/src" "$work/build" "$work/bin"

# pkg-config that sees only the prefix: nothing of the build machine's own
# libraries may leak into a Windows build. Autotools picks it up by its name.
cat >"$work/bin/$host-pkg-config" <<EOF
#!/bin/sh
PKG_CONFIG_LIBDIR='$prefix/lib/pkgconfig' PKG_CONFIG_PATH= PKG_CONFIG_SYSROOT_DIR= exec pkg-config "\$@"
EOF
chmod +x "$work/bin/$host-pkg-config"
export PATH=$work/bin:$PATH
export PKG_CONFIG=$host-pkg-config
# Configure checks that run a test program (GLib's, GMime's iconv-detect) run
# it under wine, in a wine prefix kept with the work files.
export WINEPREFIX=${WINEPREFIX:-$work/wine}
wine=$here/wine.sh

# The C runtime support libraries (libgcc, libstdc++, winpthread) are linked
# statically into each DLL and program, so none of their DLLs is needed at run
# time. -static is safe here: every library of the prefix that must stay a DLL
# is linked through its full import-library path, never as -lname.
static_link=-static

log() { printf '[deps %s] %s\n' "$(date +%H:%M:%S)" "$*"; }

# fetch_source PACKAGE: Debian's source package unpacked under $work/src, its
# directory printed. The newest version in the configured suites is tried
# first, then older ones: a mirror may list a security update whose files it
# does not carry.
fetch_source() {
    local pkg=$1 v dir
    for dir in "$work/src/$pkg"-*/; do
        if [ -f "$dir/.pellacot-unpacked" ] && [ "$(cat "$dir/.pellacot-unpacked")" = "$pkg" ]; then
            echo "${dir%/}"
            return 0
        fi
    done
    local versions=() sorted=() i
    mapfile -t versions < <(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p' | sort -u)
    # Newest first, in Debian's version order.
    for v in "${versions[@]}"; do
        for ((i = 0; i < ${#sorted[@]}; i++)); do
            dpkg --compare-versions "$v" gt "${sorted[i]}" && break
        done
        sorted=("${sorted[@]:0:i}" "$v" "${sorted[@]:i}")
    done
    if [ ${#sorted[@]} -eq 0 ]; then
        echo "No source package $pkg in the apt sources (deb-src lines missing?)" >&2
        return 1
    fi
    local tmp
    for v in "${sorted[@]}"; do
        tmp=$(mktemp -d "$work/src/.fetch-XXXXXX")
        if (cd "$tmp" && apt-get source -qq --only-source "$pkg=$v" >"$tmp.log" 2>&1); then
            dir=$(find "$tmp" -mindepth 1 -maxdepth 1 -type d | head -n1)
            echo "$pkg" >"$dir/.pellacot-unpacked"
            rm -rf "$work/src/$(basename "$dir")"
            mv "$dir" "$work/src/"
            rm -rf "$tmp" "$tmp.log"
            log "source $pkg $v" >&2
            echo "$work/src/$(basename "$dir")"
            return 0
        fi
        log "source $pkg $v could not be fetched, trying an older one:" >&2
        grep -v 'unsandboxed' "$tmp.log" | tail -n 3 >&2 || true
        rm -rf "$tmp" "$tmp.log"
    done
    # The mirror may also have lost the Debian packaging files of the only
    # version it lists (libolecf at the time of writing) while keeping the
    # upstream tarball: take that tarball, checked against the checksum of
    # the signed source index, without Debian's changes.
    fetch_orig "$pkg" "${sorted[0]}" && return 0
    echo "No version of the source package $pkg could be fetched" >&2
    return 1
}

# fetch_orig PACKAGE VERSION: the upstream tarball of a Debian source package
# alone, unpacked under $work/src, its directory printed.
fetch_orig() {
    local pkg=$1 v=$2 uri name sum tmp dir
    read -r uri name _ sum < <(apt-get source -qq --print-uris --only-source "$pkg=$v" |
        grep -E "'[^']*\.orig\.tar\.[a-z0-9]+' " | tr -d "'") || return 1
    sum=${sum#SHA256:}
    [ -n "$uri" ] && [ ${#sum} -eq 64 ] || return 1
    tmp=$(mktemp -d "$work/src/.fetch-XXXXXX")
    if ! /usr/lib/apt/apt-helper download-file "$uri" "$tmp/$name" "SHA256:$sum" >"$tmp.log" 2>&1; then
        log "upstream tarball of $pkg $v could not be fetched either:" >&2
        tail -n 3 "$tmp.log" >&2
        rm -rf "$tmp" "$tmp.log"
        return 1
    fi
    tar -xf "$tmp/$name" -C "$tmp"
    dir=$(find "$tmp" -mindepth 1 -maxdepth 1 -type d | head -n1)
    # source_version reads the version from here.
    mkdir -p "$dir/debian"
    printf '%s (%s) unstable; urgency=low\n\n  * Upstream tarball only.\n\n -- none <none@none>  Thu, 01 Jan 1970 00:00:00 +0000\n' \
        "$pkg" "$v" >"$dir/debian/changelog"
    echo "$pkg" >"$dir/.pellacot-unpacked"
    rm -rf "$work/src/$(basename "$dir")"
    mv "$dir" "$work/src/"
    rm -rf "$tmp" "$tmp.log"
    log "source $pkg $v: upstream tarball only, Debian's packaging files are missing from the mirror" >&2
    echo "$work/src/$(basename "$dir")"
}

# source_version DIR: the Debian version the unpacked source came from.
source_version() { (cd "$1" && dpkg-parsechangelog -S Version); }

# CPU seconds used so far by the commands this script ran (user + system),
# which says more than the wall time on a machine shared with other builds.
# Set in cpu_now: `times` in a command substitution would see only that
# subshell's own children.
cpu_now=0
read_cpu() {
    local f
    f=$(mktemp)
    times >"$f"
    cpu_now=$(awk 'NR == 2 { for (i = 1; i <= 2; i++) { split($i, a, "m"); s += a[1] * 60 + a[2] } printf "%.0f\n", s }' "$f")
    rm -f "$f"
}

# The compiler the prefix is built with: part of every library's key.
compiler_id() { "$CC" --version | head -n1; "$CXX" --version | head -n1; }

# recipe_key FUNCTION INPUT...: the key of a library's recipe. An INPUT is a
# shell function (its text), a file or folder of the repository (its
# contents), or @NAME, the key of a library built before this one.
declare -A keys=()
recipe_key() {
    local input f
    {
        compiler_id
        for input in "$@"; do
            # A path is named from the repository's root: the key must not
            # depend on where the repository was cloned.
            printf '== %s\n' "${input#"$repo"/}"
            if [[ $input == @* ]]; then
                echo "${keys[${input#@}]:?no key for ${input#@}: its step must come first}"
            elif declare -F "$input" >/dev/null; then
                declare -f "$input"
            elif [ -e "$input" ]; then
                find "$input" -type f -print0 | LC_ALL=C sort -z |
                    while IFS= read -r -d '' f; do
                        printf '%s\n' "${f#"$repo"/}"
                        cat "$f"
                    done
            else
                echo "recipe input $input is neither a function nor a file" >&2
                return 1
            fi
        done
    } | sha256sum | cut -c1-16
}

# The key a stamp was written with (its "recipe" line), empty when none.
stamp_key() {
    [ -f "$stamps/$1" ] || return 0
    sed -n 's/^recipe //p' "$stamps/$1"
}

# step NAME FUNCTION [INPUT...]: runs FUNCTION unless the stamp of NAME
# carries the key of the current recipe (FUNCTION and the INPUTs, see
# recipe_key); records how long it took and writes the key into the stamp.
step() {
    local name=$1 fn=$2 key old
    shift 2
    key=$(recipe_key "$fn" "$@")
    keys[$name]=$key
    old=$(stamp_key "$name")
    if [ "$adopt" = 1 ]; then
        if [ -f "$stamps/$name" ]; then
            sed -i '/^recipe /d' "$stamps/$name"
            echo "recipe $key" >>"$stamps/$name"
            log "$name: adopted as built by recipe $key"
        else
            log "$name: not in the prefix, left for a build"
        fi
        return 0
    fi
    if [ -f "$stamps/$name" ] && [ "$old" = "$key" ]; then
        log "$name: already in the prefix ($(head -n1 "$stamps/$name")), skipped"
        return 0
    fi
    if [ -f "$stamps/$name" ]; then
        log "$name: recipe changed (${old:-no key} -> $key), building again"
        rm -f "$stamps/$name"
    else
        log "$name: building"
    fi
    local start=$SECONDS cpu_start
    read_cpu
    cpu_start=$cpu_now
    "$fn"
    read_cpu
    local took=$((SECONDS - start)) cpu=$((cpu_now - cpu_start))
    echo "recipe $key" >>"$stamps/$name"
    printf '%s wall %ds cpu %ds\n' "$name" "$took" "$cpu" >>"$stamps/times.log"
    log "$name: done in $((took / 60))m$((took % 60))s (cpu ${cpu}s)"
}

# A fresh build folder for one library.
fresh_build() {
    rm -rf "$work/build/$1"
    mkdir -p "$work/build/$1"
    echo "$work/build/$1"
}

# Runs a build command with its output in a log; shows the end of the log
# when it fails, the log being too long to print whole.
logged() {
    local logfile=$1; shift
    if ! "$@" >>"$logfile" 2>&1; then
        echo "Failed: $* (log: $logfile)" >&2
        tail -n 40 "$logfile" >&2
        return 1
    fi
}

configure_autotools() {
    local src=$1 logfile=$2; shift 2
    logged "$logfile" "$src/configure" --host=$host --prefix="$prefix" \
        CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" "$@"
}

build_libintl() {
    local b
    b=$(fresh_build libintl)
    $CC -O2 -Wall -c "$here/libintl/libintl.c" -o "$b/libintl.o"
    $AR rcs "$b/libintl.a" "$b/libintl.o"
    install -D -m 0644 "$b/libintl.a" "$prefix/lib/libintl.a"
    install -D -m 0644 "$here/libintl/libintl.h" "$prefix/include/libintl.h"
    echo "pass-through" >"$stamps/libintl"
}

build_libiconv() {
    local src b
    src=$(fetch_source glib2.0)
    b=$(fresh_build libiconv)
    $CC -O2 -c "$src/glib/win_iconv.c" -o "$b/win_iconv.o"
    $AR rcs "$b/libiconv.a" "$b/win_iconv.o"
    install -D -m 0644 "$b/libiconv.a" "$prefix/lib/libiconv.a"
    install -D -m 0644 "$here/libiconv/iconv.h" "$prefix/include/iconv.h"
    echo "win_iconv of glib2.0 $(source_version "$src")" >"$stamps/libiconv"
}

# build_static PACKAGE 'MAKE TARGETS' 'INSTALL TARGETS' CONFIGURE_ARGS...: an
# autotools library of Debian's source as a static library only, to be linked
# into the DLLs that use it. Empty targets mean make's defaults.
build_static() {
    local pkg=$1 targets=$2 installs=$3 src b
    shift 3
    src=$(fetch_source "$pkg")
    b=$(fresh_build "$pkg")
    # shellcheck disable=SC2086 # the target lists are words
    (cd "$b" &&
        configure_autotools "$src" "$b/build.log" --disable-shared --enable-static "$@" &&
        logged "$b/build.log" make -j"$jobs" $targets &&
        logged "$b/build.log" make ${installs:-install})
    echo "$pkg $(source_version "$src")" >"$stamps/$pkg"
}
build_libffi() { build_static libffi "" "" --disable-docs --disable-multi-os-directory; }
# Only the 8-bit library, its headers and its pkg-config file: the rest of
# PCRE2 (pcre2grep, pcre2test, the manual) is not needed.
build_pcre2() {
    build_static pcre2 libpcre2-8.la \
        "install-libLTLIBRARIES install-includeHEADERS install-nodist_includeHEADERS install-pkgconfigDATA" \
        --enable-pcre2-8 --disable-pcre2-16 --disable-pcre2-32 --enable-unicode \
        --disable-pcre2grep-libz --disable-pcre2grep-libbz2 --disable-pcre2test-libreadline
}

build_zlib() {
    local src b
    src=$(fetch_source zlib)
    b=$(fresh_build zlib)
    # zlib's configure takes the cross compiler from CHOST and CC.
    (cd "$b" &&
        logged "$b/build.log" env CHOST=$host "$src/configure" --static --prefix="$prefix" &&
        logged "$b/build.log" make -j"$jobs" libz.a &&
        logged "$b/build.log" make install)
    echo "zlib $(source_version "$src")" >"$stamps/zlib"
}

write_meson_cross() {
    cat >"$work/meson-cross.ini" <<EOF
[binaries]
c = '$CC'
cpp = '$CXX'
ar = '$AR'
strip = '$STRIP'
windres = '$WINDRES'
pkgconfig = '$work/bin/$host-pkg-config'
exe_wrapper = '$wine'

[properties]
pkg_config_libdir = '$prefix/lib/pkgconfig'

[built-in options]
c_args = ['-I$prefix/include']
cpp_args = ['-I$prefix/include']
c_link_args = ['-L$prefix/lib', '$static_link']
cpp_link_args = ['-L$prefix/lib', '$static_link']

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
EOF
}

build_glib() {
    local src b
    src=$(fetch_source glib2.0)
    b=$(fresh_build glib)
    write_meson_cross
    # No fallback downloads (there is no network for them); libintl is ours,
    # iconv is GLib's built-in win_iconv, libffi, PCRE2 and zlib are in the
    # prefix as static libraries, so GLib's DLLs carry them.
    logged "$b/build.log" meson setup "$b" "$src" --cross-file "$work/meson-cross.ini" \
        --prefix "$prefix" --libdir lib --buildtype release -Doptimization=2 --wrap-mode nodownload \
        -Ddefault_library=shared -Dtests=false -Dinstalled_tests=false -Dnls=disabled \
        -Dman=false -Dgtk_doc=false -Dlibmount=disabled -Dselinux=disabled -Dxattr=false \
        -Dsysprof=disabled -Dlibelf=disabled
    logged "$b/build.log" ninja -C "$b" -j"$jobs"
    logged "$b/build.log" ninja -C "$b" install
    echo "glib2.0 $(source_version "$src")" >"$stamps/glib"
}

build_gmime() {
    local src b
    src=$(fetch_source gmime)
    b=$(fresh_build gmime)
    # Debian's source carries no generated configure script.
    if [ ! -x "$src/configure" ]; then
        (cd "$src" && touch ChangeLog && logged "$b/autoreconf.log" autoreconf -fi)
    fi
    # configure runs iconv-detect to learn the charset names the iconv
    # library understands; cross-compiling, it cannot run it itself. Build and
    # run it under wine against the same libiconv.
    $CC -O2 -I"$prefix/include" -o "$b/iconv-detect.exe" "$src/iconv-detect.c" \
        -L"$prefix/lib" -liconv $static_link
    (cd "$b" && "$wine" ./iconv-detect.exe >"$b/iconv-detect.log" 2>&1)
    tr -d '\r' <"$b/iconv-detect.h" >"$b/iconv-detect.h.tmp" && mv "$b/iconv-detect.h.tmp" "$b/iconv-detect.h"
    # libtool links a DLL only when it may assume that the import libraries
    # of the prefix are fine to depend on (pass_all); GMime's own Makefile
    # adds -no-undefined on Windows. -static cannot be used here: GLib comes
    # in as -lglib-2.0, which -static would look up as a static library.
    (cd "$b" &&
        configure_autotools "$src" "$b/build.log" --enable-shared --disable-static \
            --disable-crypto --without-libidn --disable-introspection --disable-vala \
            --disable-gtk-doc --with-libiconv=native \
            ac_cv_have_iconv_detect_h=yes lt_cv_deplibs_check_method=pass_all &&
        logged "$b/build.log" make -j"$jobs" -C util &&
        logged "$b/build.log" make -j"$jobs" -C gmime LDFLAGS="-L$prefix/lib -static-libgcc" &&
        logged "$b/build.log" make -C gmime install &&
        logged "$b/build.log" make install-pkgconfigDATA)
    echo "gmime $(source_version "$src")" >"$stamps/gmime"
}

build_googletest() {
    local b
    b=$(fresh_build googletest)
    logged "$b/build.log" cmake -S /usr/src/googletest -B "$b" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
        -DPELLACOT_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
    logged "$b/build.log" cmake --build "$b" -j"$jobs"
    logged "$b/build.log" cmake --install "$b"
    echo "googletest $(dpkg-query -W -f='${Version}' googletest)" >"$stamps/googletest"
}

build_qt() {
    local src b
    src=$(fetch_source qt6-base)
    b=$(fresh_build qt)
    # The build machine's Qt of the same version provides moc, rcc and uic.
    # Only Core, Gui, Widgets and Test are built, with the windows and
    # offscreen platform plugins and the Vista style; every other module
    # and plugin is off to keep the build short. Debian's source drops the
    # Wintab headers that tablet events need. FreeType (bundled) is what the
    # offscreen plugin draws text with on Windows. Qt 6.4 builds its
    # DirectWrite 3 font database into Gui only together with Direct2D, while
    # the windows plugin wants it whenever DirectWrite 3 is on: with Direct2D
    # off, DirectWrite 3 goes too (the default GDI font database stays).
    logged "$b/build.log" cmake -S "$src" -B "$b" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
        -DPELLACOT_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DQT_BUILD_MANUAL_TESTS=OFF -DQT_GENERATE_SBOM=OFF \
        -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_xml=OFF \
        -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF -DFEATURE_opengl=OFF \
        -DINPUT_opengl=no -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF \
        -DFEATURE_direct2d1_1=OFF -DFEATURE_directwrite3=OFF -DFEATURE_tabletevent=OFF -DFEATURE_glib=OFF \
        -DFEATURE_icu=OFF -DFEATURE_zstd=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF \
        -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF -DFEATURE_harfbuzz=ON \
        -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF \
        -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF \
        -DFEATURE_sql_sqlite=OFF -DFEATURE_testlib_selfcover=OFF
    logged "$b/build.log" cmake --build "$b" -j"$jobs"
    logged "$b/build.log" cmake --install "$b"
    echo "qt6-base $(source_version "$src")" >"$stamps/qt"
}

# libbfio, libpff and libolecf (Outlook's .pst/.ost and .msg files) as DLLs,
# libpff and libolecf linked against the libbfio of the prefix as Debian's
# packages are: the mail library hands them libbfio handles of its own. Only
# the library folders of each source are built (libyal's tools, bindings,
# manuals and tests are left out); the small libyal helper libraries each
# carries (libcerror, libuna, ...) are linked into its DLL.
build_libyal() {
    local pkg=$1 src b subdirs
    shift
    src=$(fetch_source "$pkg")
    b=$(fresh_build "$pkg")
    # libyal's headers generated by configure are looked for beside their
    # sources: the build runs in a copy of the source tree.
    cp -a "$src/." "$b/"
    subdirs=$(sed -n '/^SUBDIRS/,/^$/p' "$src/Makefile.am" | tr -d '\\' | tr -s ' \t\n' ' ' |
        sed 's/^SUBDIRS = //' | tr ' ' '\n' |
        grep -vE '^(.*tools|j.*|py.*|po|manuals|tests|msvscpp|ossfuzz|dpkg)$' | tr '\n' ' ')
    (cd "$b" &&
        configure_autotools "$b" "$b/build.log" --enable-shared --disable-static \
            --enable-winapi --disable-nls --disable-rpath --enable-wide-character-type \
            --enable-multi-threading-support=no --disable-python "$@" \
            lt_cv_deplibs_check_method=pass_all &&
        if [ "$pkg" != libbfio ] && grep -q 'libbfio support: *local' "$b/build.log"; then
            echo "$pkg would use its own copy of libbfio, not the prefix's (log: $b/build.log)" >&2
            exit 1
        fi &&
        logged "$b/build.log" make -j"$jobs" SUBDIRS="$subdirs" &&
        logged "$b/build.log" make install SUBDIRS="$subdirs")
    echo "$pkg $(source_version "$src")" >"$stamps/$pkg"
}
build_libbfio() { build_libyal libbfio; }
# Cross-compiling, libyal's configure skips its pkg-config look-up and with
# it every look for an installed libbfio, falling back to the copy in the
# source: ac_cv_libbfio=check makes it look for the header and the library.
build_libpff() { build_libyal libpff --with-libbfio="$prefix" --with-zlib="$prefix" ac_cv_libbfio=check; }
build_libolecf() { build_libyal libolecf --with-libbfio="$prefix" ac_cv_libbfio=check; }

# On Windows the offscreen platform draws text with FreeType from the fonts in
# the prefix's lib/fonts (Qt ships none), so tests can run widgets without a
# display and still measure text.
build_fonts() {
    local f
    mkdir -p "$prefix/lib/fonts"
    for f in DejaVuSans.ttf DejaVuSans-Bold.ttf DejaVuSansMono.ttf; do
        install -m 0644 "/usr/share/fonts/truetype/dejavu/$f" "$prefix/lib/fonts/$f"
    done
    echo "fonts-dejavu-core $(dpkg-query -W -f='${Version}' fonts-dejavu-core)" >"$stamps/fonts"
}

# The run-time DLLs of the compiler must not be needed by anything in the
# prefix: a program built against it would then not start on a machine
# without them.
check_imports() {
    local bad=0 f
    while IFS= read -r -d '' f; do
        if $host-objdump -p "$f" | grep -iE 'DLL Name: (libgcc_s|libstdc\+\+|libwinpthread)' >/dev/null; then
            echo "$f needs a compiler run-time DLL:" >&2
            $host-objdump -p "$f" | grep 'DLL Name' >&2
            bad=1
        fi
    done < <(find "$prefix" \( -name '*.dll' -o -name '*.exe' \) -print0)
    return $bad
}

total_start=$SECONDS
log "prefix $prefix, work folder $work, $jobs jobs"
step libintl build_libintl "$here/libintl"
step libiconv build_libiconv "$here/libiconv"
step libffi build_libffi build_static configure_autotools
step pcre2 build_pcre2 build_static configure_autotools
step zlib build_zlib
step glib build_glib write_meson_cross @libintl @libiconv @libffi @pcre2 @zlib
step gmime build_gmime configure_autotools @glib @libiconv
step googletest build_googletest "$repo/cmake/mingw-w64-x86_64.cmake"
step qt build_qt "$repo/cmake/mingw-w64-x86_64.cmake"
step fonts build_fonts
step libbfio build_libbfio build_libyal configure_autotools
step libpff build_libpff build_libyal configure_autotools @libbfio @zlib
step libolecf build_libolecf build_libyal configure_autotools @libbfio
[ "$adopt" = 1 ] && exit 0
check_imports
log "all dependencies in $prefix ($(du -sh "$prefix" | cut -f1)) after $((SECONDS - total_start))s"
