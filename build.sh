#!/usr/bin/env bash
# Sets up, builds and runs Pellacot on Debian 12.
#   ./build.sh run    install what is missing, build, start Pellacot (needs a desktop session)
#   ./build.sh cli    install what is missing, build pellacot-cli only (no display needed)
#   ./build.sh test   install what is missing, build, run every test
#   ./build.sh test-sanitize   the same with AddressSanitizer and UBSan
#   ./build.sh test-thread     the engine and mail tests with ThreadSanitizer, then the window's run
#   ./build.sh windows         cross-build for Windows x86-64 (mingw-w64) and
#                              run under wine; see scripts/windows/
# Missing Debian packages are installed with apt-get (through sudo when not root).
set -euo pipefail
cd "$(dirname "$0")"
mode=${1:-run}

# libpff, libolecf and libbfio read the Outlook archives (.pst/.ost, .msg);
# file: dpkg-shlibdeps needs it to make the Debian packages (cpack, the
# package target and the install test).
build_pkgs=(g++ cmake ninja-build pkg-config qt6-base-dev libgl-dev libgmime-3.0-dev
            libpff-dev libolecf-dev libbfio-dev file)
# The tests import exports into real address books, check the install tree
# with the desktop validators and the shells, drive the window in Xvfb (under
# openbox, a real window manager, for the placement at every scale), and
# replay the fuzz corpora (three targets use libFuzzer's FuzzedDataProvider.h).
test_pkgs=(libgtest-dev libgmock-dev libclang-rt-14-dev xvfb xauth xdotool openbox python3 khard abook mutt vdirsyncer
           desktop-file-utils appstream librsvg2-bin man-db groff-base bash-completion zsh fish dpkg-dev)

install_missing() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
}

configure_build() {
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$(nproc)"
}

case "$mode" in
    run)
        # The window needs a desktop session: without a display Qt cannot
        # start it, so say what to do instead of failing in Qt.
        if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
            echo "build.sh run starts the window and needs a desktop session (no DISPLAY or WAYLAND_DISPLAY here)." >&2
            echo "On a server: ./build.sh cli builds pellacot-cli; or log in with ssh -X, or run under xvfb-run." >&2
            exit 1
        fi
        install_missing "${build_pkgs[@]}"
        configure_build build -DPELLACOT_BUILD_TESTS=OFF
        exec ./build/src/app/pellacot
        ;;
    cli)
        # pellacot-cli alone: no window, no display needed.
        install_missing "${build_pkgs[@]}"
        cmake -S . -B build-cli -G Ninja -DPELLACOT_BUILD_TESTS=OFF -DPELLACOT_BUILD_UI=OFF >/dev/null
        cmake --build build-cli -j "$(nproc)" --target pellacot-cli
        echo "Built build-cli/src/cli/pellacot-cli"
        ;;
    test)
        install_missing "${build_pkgs[@]}" "${test_pkgs[@]}"
        configure_build build-test -DPELLACOT_BUILD_TESTS=ON
        export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
        ctest --test-dir build-test --output-on-failure -j "$(nproc)"
        ;;
    test-sanitize)
        install_missing "${build_pkgs[@]}" "${test_pkgs[@]}"
        configure_build build-sanitize -DPELLACOT_BUILD_TESTS=ON -DPELLACOT_SANITIZE=ON
        export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
        export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
        export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
        export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0
        ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)"
        ;;
    test-thread)
        # The threads live in the engine (the parallel byte scan) and the
        # mail readers (the parsing pipeline); then, in a build with the window,
        # its run on a thread of its own.
        install_missing "${build_pkgs[@]}" "${test_pkgs[@]}"
        configure_build build-thread -DPELLACOT_BUILD_TESTS=ON -DPELLACOT_BUILD_UI=OFF \
            -DPELLACOT_SANITIZE_THREAD=ON "-DPELLACOT_TEST_AREAS=support;engine;mail"
        export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/sanitizer/tsan.supp"
        ctest --test-dir build-thread --output-on-failure -j "$(nproc)"
        # The window's run on its own thread, handing its events to the window.
        configure_build build-thread-ui -DPELLACOT_BUILD_TESTS=ON -DPELLACOT_SANITIZE_THREAD=ON \
            "-DPELLACOT_TEST_AREAS=support;ui" -DPELLACOT_FUZZ_REPLAY=OFF
        QT_QPA_PLATFORM=offscreen ctest --test-dir build-thread-ui --output-on-failure -j "$(nproc)" \
            -R '^(RunThread|WindowRun|Run|WindowContacts)\.'
        ;;
    windows)
        # The cross toolchain and wine, then the libraries built from
        # Debian's sources into a prefix kept in the cache between runs (a
        # library whose recipe changed is built again into it, alone).
        # PELLACOT_WINDOWS_PREFIX chooses another prefix.
        scripts/windows/toolchain.sh
        prefix=${PELLACOT_WINDOWS_PREFIX:-$(scripts/windows/prefix.sh)}
        PELLACOT_WINDOWS_SKIP_TOOLCHAIN=1 nice -n 10 scripts/windows/deps.sh "$prefix"
        # The wine prefix is kept in the cache too: creating one takes a while.
        export WINEPREFIX=${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/pellacot/wine}
        export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
        scripts/windows/smoke/run.sh "$prefix" build-windows/smoke
        # Pellacot: the libraries, pellacot-cli and their tests, run by ctest
        # through wine (one wine session kept for the whole suite), and the
        # window pellacot.exe for the zip (its tests, tests/ui, do not pass
        # under wine yet and are left out of the default areas). The
        # tests of the areas that need POSIX alone (install, reliability,
        # e2e) stay on Linux.
        cmake -S . -B build-windows/pellacot -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DPELLACOT_WINDOWS_PREFIX="$prefix" \
            -DPELLACOT_BUILD_TESTS=ON -DPELLACOT_BUILD_UI=ON -DPELLACOT_FUZZ_REPLAY=OFF \
            "-DPELLACOT_TEST_AREAS=${PELLACOT_WINDOWS_TEST_AREAS:-platform;common;engine;mail;books;output;filter;settings;cli}" >/dev/null
        nice -n 10 cmake --build build-windows/pellacot -j "$(nproc)"
        # Each test program is one ctest entry under wine (a process start
        # costs most of a second there), run with its cases in turn.
        scripts/windows/wine.sh --persist 600
        ctest --test-dir build-windows/pellacot --output-on-failure -j "$(nproc)"
        scripts/windows/wine.sh --end
        version=$(sed -n 's/^project(Pellacot VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
        scripts/windows/package.sh "$prefix" build-windows/pellacot \
            "build-windows/pellacot-$version-windows-x86_64.zip"
        # The zip unzipped elsewhere: every program it holds must start.
        scripts/windows/zipcheck.sh "build-windows/pellacot-$version-windows-x86_64.zip"
        ;;
    *)
        echo "usage: $0 run|cli|test|test-sanitize|test-thread|windows" >&2
        exit 2
        ;;
esac
