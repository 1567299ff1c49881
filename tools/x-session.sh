#!/usr/bin/env bash
# The X sessions the tests and the soak run in: a private Xvfb with a window
# manager (openbox unless told otherwise), so full screen behaves as on a
# desktop, or one of the other desktops the desktop matrix tries. Serves the
# ctest fixture (tests/CMakeLists.txt), the desktop matrix (tests/desktop),
# tools/test.sh and tools/soak.sh.
#
#   x-session.sh start STATE [--private] [--size WIDTHxHEIGHT] [--desktop NAME]
#   x-session.sh stop STATE
#   x-session.sh run STATE COMMAND...
#   x-session.sh desktops
#
# start prints the display to use on standard output and records what it
# started in the folder STATE (made if missing), with the servers' logs and
# the display in STATE/display; stop ends those processes and removes STATE;
# run runs COMMAND on the session's display when no DISPLAY is set (how the
# ctest fixture's display reaches the tests: it is known only once the
# fixture has started); desktops lists the names --desktop takes. start with
# --private, or with no DISPLAY, starts a new X server: Xvfb picks a free
# display itself (-displayfd), so sessions started at once never meet on one.
# Without --private it takes the DISPLAY it is given, which must answer, and
# starts openbox there only when no window manager runs (as under xvfb-run).
# The size (default 1024x768) is that of a new server's screen.
#
# The desktops: openbox, openbox-picom and openbox-xcompmgr (openbox under a
# compositor), xfwm4 and xfwm4-compositor, mutter (as an X11 window manager,
# in a D-Bus session of its own), metacity, i3, fluxbox, icewm, none (no
# window manager at all), and weston (its headless backend, with the display
# its XWayland serves). Each desktop runs with a home folder inside STATE, so
# the settings it writes stay there. A desktop whose programs are missing, or
# that does not come up, ends start with status 77 and the reason on
# standard error; other failures with status 1.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/script-helpers.sh"

desktops="openbox openbox-picom openbox-xcompmgr xfwm4 xfwm4-compositor mutter metacity i3 fluxbox icewm none weston"

usage() {
    echo "usage: x-session.sh start STATE [--private] [--size WIDTHxHEIGHT] [--desktop NAME] | stop STATE | run STATE COMMAND... | desktops" >&2
    exit 2
}
[ $# -ge 1 ] || usage
if [ "$1" = desktops ]; then
    [ $# -eq 1 ] || usage
    echo "$desktops" | tr ' ' '\n'
    exit 0
fi
[ $# -ge 2 ] || usage
command=$1 state=$2
shift 2

if [ "$command" = run ]; then
    [ $# -ge 1 ] || usage
    if [ -z "${DISPLAY:-}" ] && [ -s "$state/display" ]; then
        DISPLAY=$(cat "$state/display")
        export DISPLAY
    fi
    exec "$@"
fi

# Each program is started as the leader of a process group of its own, and
# recorded with its name: stop ends the groups, and only those whose leader
# still has the name, since a number left by a run long gone may be reused.
endPrograms() {
    [ -d "$state" ] || return 0
    local pid name leaders=
    [ -f "$state/pids" ] && while read -r pid name; do
        [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$name" ] && leaders="$pid $leaders"
    done <"$state/pids"
    # Last started first: the window manager before the server it runs on.
    for pid in $leaders; do
        kill -TERM -- "-$pid" 2>/dev/null
    done
    for pid in $leaders; do
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL -- "-$pid" 2>/dev/null
    done
    : >"$state/pids"
}

stopSession() {
    endPrograms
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
desktop=openbox
while [ $# -gt 0 ]; do
    case $1 in
    --private) private=true ;;
    --size | --desktop)
        [ $# -ge 2 ] || usage
        [ "$1" = --size ] && size=$2 || desktop=$2
        shift
        ;;
    *) usage ;;
    esac
    shift
done
case $size in *[!0-9x]* | x* | *x | *x*x*) echo "x-session.sh: size is WIDTHxHEIGHT: $size" >&2; exit 2 ;; esac
case " $desktops " in *" $desktop "*) ;; *) echo "x-session.sh: no desktop named $desktop; x-session.sh desktops lists them" >&2; exit 2 ;; esac
width=${size%x*} height=${size#*x}

# cannotStart REASON: the desktop cannot run here, which a test reports as a
# skip, not a failure of the program.
cannotStart() {
    echo "x-session.sh: $desktop cannot start: $1" >&2
    endPrograms
    exit 77
}

needed="xdpyinfo xprop"
case $desktop in
openbox) needed="$needed Xvfb openbox" ;;
openbox-picom) needed="$needed Xvfb openbox picom" ;;
openbox-xcompmgr) needed="$needed Xvfb openbox xcompmgr" ;;
xfwm4 | xfwm4-compositor) needed="$needed Xvfb xfwm4 dbus-run-session" ;;
mutter) needed="$needed Xvfb mutter dbus-run-session" ;;
metacity) needed="$needed Xvfb metacity dbus-run-session" ;;
i3) needed="$needed Xvfb i3" ;;
fluxbox) needed="$needed Xvfb fluxbox" ;;
icewm) needed="$needed Xvfb icewm" ;;
none) needed="$needed Xvfb" ;;
weston) needed="$needed weston Xwayland" ;;
esac
for tool in $needed; do
    command -v "$tool" >/dev/null || {
        [ "$desktop" = openbox ] || cannotStart "$tool is missing (tools/packages.sh lists it)"
        echo "x-session.sh: $tool is missing (tools/packages.sh lists it)" >&2
        exit 1
    }
done

# A session left behind by a run that was cut short goes first.
stopSession
mkdir -p "$state" || exit 1
: >"$state/pids"
home=$state/home
mkdir -p "$home"

# launch LOG COMMAND...: starts COMMAND in a process group of its own, with
# its output in STATE/LOG, and records it.
launch() {
    local log=$1
    shift
    setsid "$@" </dev/null >"$state/$log" 2>&1 &
    local pid=$! word name=
    # The name the group's leader ends with: env and its settings exec on.
    for word in "$@"; do
        case $word in env | *=*) continue ;; esac
        name=$(basename "$word" | cut -c1-15)
        break
    done
    echo "$pid $name" >>"$state/pids"
    lastPid=$pid
}

# A desktop's programs see the session's display and a home of their own.
launchOnDesktop() {
    local log=$1
    shift
    launch "$log" env DISPLAY="$display" HOME="$home" XDG_CONFIG_HOME="$home/.config" \
        XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" "$@"
}

answers() {
    xdpyinfo -display "$1" >/dev/null 2>&1
}


alive() { kill -0 "$1" 2>/dev/null; }

# startXvfb: sets `display` once a new server answers, on a display the
# server finds free and writes to the descriptor -displayfd names.
startXvfb() {
    local where
    setsid Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp \
        3>"$state/display-number" </dev/null >"$state/xvfb.log" 2>&1 &
    local pid=$!
    echo "$pid Xvfb" >>"$state/pids"
    numberWritten() { grep -q '^[0-9][0-9]*$' "$state/display-number" 2>/dev/null || ! alive "$pid"; }
    waitFor 20 numberWritten
    where=":$(cat "$state/display-number" 2>/dev/null)"
    answersOrDied() { answers "$where" || ! alive "$pid"; }
    waitFor 20 answersOrDied
    if alive "$pid" && answers "$where"; then
        display=$where
        return 0
    fi
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 1
}

# A window manager that follows the desktop conventions announces itself on
# the root window with a check window that exists.
windowManagerRuns() {
    local window
    window=$(xprop -display "$display" -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null |
        sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
    [ -n "$window" ] && xprop -display "$display" -id "$window" -notype _NET_WM_NAME >/dev/null 2>&1
}

# A compositor owns the selection _NET_WM_CM_S0 while it runs; picom writes
# its process id once it has taken it.
compositorRuns() { [ -s "$state/compositor.pid" ]; }

# weston picks the display its XWayland serves and names it in its log;
# XWayland itself starts with the first client.
westonDisplay() {
    local number
    number=$(sed -n 's/.*xserver listening on display :\([0-9][0-9]*\).*/\1/p' "$state/weston.log" | head -n 1)
    [ -n "$number" ] && display=":$number" && answers "$display"
}

display=
ownServer=false
if [ "$desktop" = weston ]; then
    runtime=$state/runtime
    mkdir -p "$runtime" && chmod 700 "$runtime"
    launch weston.log env XDG_RUNTIME_DIR="$runtime" HOME="$home" weston --backend=headless-backend.so \
        --xwayland --width="$width" --height="$height" --idle-time=0 \
        --socket="varnholt-$(basename "$state")-$$"
    westonPid=$lastPid
    westonUpOrDied() { westonDisplay || ! alive "$westonPid"; }
    waitFor 30 westonUpOrDied
    alive "$westonPid" && westonDisplay || cannotStart "weston did not serve an X display; see $state/weston.log"
elif $private || [ -z "${DISPLAY:-}" ]; then
    startXvfb || { echo "x-session.sh: no X server could be started; see $state/xvfb.log" >&2; endPrograms; exit 1; }
    ownServer=true
elif answers "$DISPLAY"; then
    display=$DISPLAY
else
    echo "x-session.sh: DISPLAY=$DISPLAY does not answer; unset DISPLAY for a private X server" >&2
    exit 1
fi

# startWindowManager LOG COMMAND...: true once a window manager announces
# itself on the display. Now and then, with sessions starting and stopping
# side by side, a window manager cannot open the display of a new server that
# answered a moment before; on a server of our own it is tried again on a
# new one.
startWindowManager() {
    local tries=1 pid
    for (( ; ; tries++)); do
        launchOnDesktop "$@"
        pid=$lastPid
        upOrDied() { windowManagerRuns || ! alive "$pid"; }
        waitFor 30 upOrDied
        windowManagerRuns && return 0
        if alive "$pid" || ! $ownServer || [ "$tries" -ge 3 ]; then
            return 1
        fi
        endPrograms
        startXvfb || return 1
    done
}

case $desktop in
openbox | openbox-picom | openbox-xcompmgr)
    if ! windowManagerRuns; then
        startWindowManager openbox.log openbox || {
            echo "x-session.sh: openbox did not start on $display; see $state/openbox.log" >&2
            endPrograms
            exit 1
        }
    fi
    if [ "$desktop" = openbox-picom ]; then
        launchOnDesktop picom.log picom --backend xrender --write-pid-path "$state/compositor.pid"
        waitFor 20 compositorRuns || cannotStart "picom did not start; see $state/picom.log"
    elif [ "$desktop" = openbox-xcompmgr ]; then
        launchOnDesktop xcompmgr.log xcompmgr
        # xcompmgr says nothing when it is ready; it has redirected the
        # screen once it has run for a moment without dying.
        sleep 1
        alive "$lastPid" || cannotStart "xcompmgr ended; see $state/xcompmgr.log"
    fi
    ;;
xfwm4) startWindowManager xfwm4.log dbus-run-session -- xfwm4 --compositor=off ||
    cannotStart "xfwm4 did not come up; see $state/xfwm4.log" ;;
xfwm4-compositor) startWindowManager xfwm4.log dbus-run-session -- xfwm4 --compositor=on ||
    cannotStart "xfwm4 did not come up; see $state/xfwm4.log" ;;
mutter) startWindowManager mutter.log dbus-run-session -- mutter --x11 ||
    cannotStart "mutter did not come up; see $state/mutter.log" ;;
metacity) startWindowManager metacity.log dbus-run-session -- metacity ||
    cannotStart "metacity did not come up; see $state/metacity.log" ;;
i3)
    # A configuration of our own: the packaged one starts a bar and asks
    # the user to set i3 up.
    printf '%s\n' '# i3 config file (v4)' 'font pango:monospace 8' >"$state/i3.config"
    startWindowManager i3.log i3 -c "$state/i3.config" || cannotStart "i3 did not come up; see $state/i3.log"
    ;;
fluxbox) startWindowManager fluxbox.log fluxbox || cannotStart "fluxbox did not come up; see $state/fluxbox.log" ;;
icewm) startWindowManager icewm.log icewm || cannotStart "icewm did not come up; see $state/icewm.log" ;;
none | weston) ;;
esac
echo "$display" >"$state/display"
echo "$display"
