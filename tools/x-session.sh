#!/usr/bin/env bash
# The X session the tests and the soak run in: a private Xvfb with openbox as
# window manager, so full screen behaves as on a desktop. Serves the ctest
# fixture (tests/CMakeLists.txt), tools/test.sh and tools/soak.sh.
#
#   x-session.sh start STATE [--private] [--size WIDTHxHEIGHT]
#   x-session.sh stop STATE
#
# start prints the display to use on standard output and records what it
# started in the folder STATE (made if missing), with the servers' logs; stop
# ends those processes and removes STATE. start with --private, or with no
# DISPLAY, starts a new Xvfb on a free display. Without --private it takes
# the DISPLAY it is given: one that answers gets openbox only when no window
# manager runs there (as under xvfb-run); one that does not answer is started
# as a private Xvfb only when VARNHOLT_X_SESSION_DISPLAY names it (ctest
# reserves a free number so; see tests/XSessionDisplay.cmake).
# The size (default 1024x768) is that of a new Xvfb's screen.
set -uo pipefail

usage() {
    echo "usage: x-session.sh start STATE [--private] [--size WIDTHxHEIGHT] | stop STATE" >&2
    exit 2
}
[ $# -ge 2 ] || usage
command=$1 state=$2
shift 2

stopSession() {
    [ -d "$state" ] || return 0
    local pid pids=
    # Only our own servers: a number left by a run long gone may be reused.
    for pid in $(tac "$state/pids" 2>/dev/null); do
        case $(cat "/proc/$pid/comm" 2>/dev/null) in
        Xvfb | openbox) pids="$pids $pid" ;;
        esac
    done
    # openbox first, then the server it runs on
    for pid in $pids; do
        kill "$pid" 2>/dev/null
    done
    for pid in $pids; do
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null
    done
    rm -rf "$state"
}

if [ "$command" = stop ]; then
    [ $# -eq 0 ] || usage
    stopSession
    exit 0
fi
[ "$command" = start ] || usage

private=false
size=1024x768
while [ $# -gt 0 ]; do
    case $1 in
    --private) private=true ;;
    --size)
        [ $# -ge 2 ] || usage
        size=$2
        shift
        ;;
    *) usage ;;
    esac
    shift
done
case $size in *[!0-9x]* | x* | *x | *x*x*) echo "x-session.sh: size is WIDTHxHEIGHT: $size" >&2; exit 2 ;; esac

for tool in Xvfb openbox xdpyinfo xprop; do
    command -v "$tool" >/dev/null || {
        echo "x-session.sh: $tool is missing (tools/packages.sh lists it)" >&2
        exit 1
    }
done

# A session left behind by a run that was cut short goes first.
stopSession
mkdir -p "$state" || exit 1
: >"$state/pids"

answers() {
    xdpyinfo -display "$1" >/dev/null 2>&1
}

# waitFor SECONDS COMMAND...: polls every 0.1 s until COMMAND succeeds.
waitFor() {
    local tries=$(($1 * 10))
    shift
    for _ in $(seq "$tries"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# startXvfb NUMBER: true once a new server answers on that display.
startXvfb() {
    local display=":$1"
    Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp </dev/null >"$state/xvfb.log" 2>&1 &
    local pid=$!
    alive() { kill -0 "$pid" 2>/dev/null; }
    answersOrDied() { answers "$display" || ! alive; }
    waitFor 20 answersOrDied
    if alive && answers "$display"; then
        echo "$pid" >>"$state/pids"
        return 0
    fi
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 1
}

freeDisplay() {
    [ ! -e "/tmp/.X$1-lock" ] && [ ! -e "/tmp/.X11-unix/X$1" ]
}

# A window manager that follows the desktop conventions announces itself on
# the root window with a check window that exists.
windowManagerRuns() {
    local window
    window=$(xprop -display "$1" -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null |
        sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
    [ -n "$window" ] && xprop -display "$1" -id "$window" -notype _NET_WM_NAME >/dev/null 2>&1
}

display=
if $private || [ -z "${DISPLAY:-}" ]; then
    # From a random place, so that sessions started at once, each taking the
    # first free number from there, seldom pick the same.
    number=$((100 + RANDOM % 800))
    tries=0
    while [ -z "$display" ]; do
        if freeDisplay "$number"; then
            # Another session may take the same number at the same moment.
            startXvfb "$number" && display=":$number"
            tries=$((tries + 1))
        fi
        number=$((number + 1))
        [ "$tries" -ge 10 ] || [ "$number" -ge 2000 ] && break
    done
elif answers "$DISPLAY"; then
    display=$DISPLAY
elif [ "$DISPLAY" = "${VARNHOLT_X_SESSION_DISPLAY:-}" ]; then
    number=${DISPLAY#:}
    if freeDisplay "$number" && startXvfb "$number"; then
        display=$DISPLAY
    else
        echo "x-session.sh: display $DISPLAY, picked as free when ctest started, was taken meanwhile; run ctest again" >&2
    fi
else
    echo "x-session.sh: DISPLAY=$DISPLAY does not answer; unset DISPLAY for a private X server" >&2
fi
if [ -z "$display" ]; then
    echo "x-session.sh: no X server could be started; see $state/xvfb.log" >&2
    exit 1
fi

if ! windowManagerRuns "$display"; then
    DISPLAY=$display openbox </dev/null >"$state/openbox.log" 2>&1 &
    echo "$!" >>"$state/pids"
    if ! waitFor 20 windowManagerRuns "$display"; then
        echo "x-session.sh: openbox did not start on $display; see $state/openbox.log" >&2
        stopSession
        exit 1
    fi
fi
echo "$display" >"$state/display"
echo "$display"
