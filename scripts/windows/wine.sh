#!/usr/bin/env bash
# Runs a Windows program under wine the way builds and tests need it: quiet,
# never waiting on a dialog, in a wine prefix of its own that is created on
# first use. Used as meson's exe_wrapper and as CMake's
# CMAKE_CROSSCOMPILING_EMULATOR (so ctest runs the .exe tests through it).
#   wine.sh [--dll-path DIR]... PROGRAM.exe [ARGS...]
#   wine.sh --settle
#   wine.sh --persist SECONDS
#   wine.sh --end
# --dll-path adds a folder (Unix path) where wine looks for DLLs, such as the
# bin folder of the dependency prefix.
# --settle waits until the wine session of the prefix has ended. A session
# keeps the display it started with: a window program started while a session
# begun without a display is still running gets no display driver, and Qt's
# windows platform then spins forever. Settle before a run under Xvfb.
# --end ends the wine session of the prefix now (one kept alive by --persist,
# once the test suite it served is done).
# --persist starts the wine session's server so that it outlives each program
# by SECONDS: a test suite that starts one program per test then pays wine's
# start-up (seconds) once instead of for every test.
# Wine does not pass QT_* variables on to Windows programs: choose a Qt
# platform with the -platform argument or qputenv in the program.
# WINEPREFIX defaults to ${XDG_CACHE_HOME:-$HOME/.cache}/pellacot/wine.
set -euo pipefail

dll_paths=()
settle=0
persist=
while [ $# -gt 0 ]; do
    case $1 in
        --dll-path) dll_paths+=("$2"); shift 2 ;;
        --dll-path=*) dll_paths+=("${1#*=}"); shift ;;
        --settle) settle=1; shift ;;
        --end) settle=2; shift ;;
        --persist) persist=$2; shift 2 ;;
        --) shift; break ;;
        *) break ;;
    esac
done
export WINEPREFIX=${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/pellacot/wine}
export WINEDEBUG=${WINEDEBUG:--all}
# A crashing program ends at once with its failure: wine's debugger, which
# would otherwise attach to print a backtrace, can wait until a test's time
# runs out.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winedbg.exe=d"
# No Mono or Gecko install prompts: nothing here needs .NET or a browser.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEARCH=win64

# Debian's /usr/bin/wine starts with a hint about the missing 32-bit wine;
# the 64-bit loader is all a 64-bit program needs.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=wineserver

if [ "$settle" -eq 2 ]; then
    [ -d "$WINEPREFIX" ] || exit 0
    "$wineserver" -k 2>/dev/null || true
    timeout 60 "$wineserver" -w 2>/dev/null || true
    exit 0
fi
if [ "$settle" -eq 1 ]; then
    [ -d "$WINEPREFIX" ] || exit 0
    # A server made persistent (--persist) ends only when its time is up; one
    # left persistent without a limit would be waited for forever.
    if ! timeout 120 "$wineserver" -w; then
        echo "wine.sh: the wine session of $WINEPREFIX did not end within 2 minutes" >&2
        exit 1
    fi
    exit 0
fi
if [ $# -eq 0 ] && [ -z "$persist" ]; then
    echo "usage: $0 [--dll-path DIR]... PROGRAM [ARGS...] | $0 --settle | $0 --persist SECONDS" >&2
    exit 2
fi

if [ ${#dll_paths[@]} -gt 0 ]; then
    winepath=${WINEPATH:-}
    for d in "${dll_paths[@]}"; do
        d=$(realpath -m "$d")
        # wine sees the Unix root as drive Z:.
        winepath+="${winepath:+;}Z:${d//\//\\}"
    done
    export WINEPATH=$winepath
fi

# Create the prefix once, under a lock so that parallel tests do not both
# start it; without a display, and with the crash dialog off, so that a
# crashing test ends with a backtrace instead of a window waiting in Xvfb.
if [ ! -f "$WINEPREFIX/.pellacot-ready" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/.pellacot-ready" ]; then
            env -u DISPLAY "$wine" wineboot -i >/dev/null 2>&1 || true
            env -u DISPLAY "$wine" reg add 'HKCU\Software\Wine\WineDbg' \
                /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
            # Wait until the registry is written out before calling it ready.
            "$wineserver" -w 2>/dev/null || true
            touch "$WINEPREFIX/.pellacot-ready"
        fi
    ) 9>"$WINEPREFIX.lock"
fi

if [ -n "$persist" ]; then
    # The server goes to the background by itself. It refuses to start when
    # one is already running for the prefix, which then keeps its setting.
    "$wineserver" -p"$persist" 2>/dev/null || true
    # The session's own processes (services, device drivers) start with
    # the first program and live as long as the server: started by a test,
    # they would hold ctest's output pipes open and ctest would wait for
    # them to the end of the time. Started here, they hold nothing.
    env -u DISPLAY "$wine" wineboot </dev/null >/dev/null 2>&1 || true
    exit 0
fi

exec "$wine" "$@"
