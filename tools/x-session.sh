#!/usr/bin/env bash
# The X sessions the tests and the soak run in: a private Xvfb with a window
# manager (openbox unless told otherwise), so full screen behaves as on a
# desktop, or one of the other desktops the desktop matrix tries. Serves the
# ctest fixture (tests/CMakeLists.txt), the desktop matrix (tests/desktop),
# tools/test.sh and tools/soak.sh.
#
#   x-session.sh start STATE [--private] [--size WIDTHxHEIGHT] [--desktop NAME] [--max-clients N]
#   x-session.sh stop STATE
#   x-session.sh stop-window-manager STATE
#   x-session.sh start-window-manager STATE
#   x-session.sh run STATE COMMAND...
#   x-session.sh desktops
#
# start prints the display to use on standard output and records what it
# started in the folder STATE (made if missing), with the servers' logs and
# the display in STATE/display; stop ends those processes and removes STATE;
# run runs COMMAND on the session's display when no DISPLAY is set (how the
# ctest fixture's display reaches the tests: it is known only once the
# fixture has started); stop-window-manager ends the desktop's window
# manager alone, as when it crashes, and leaves the rest running;
# start-window-manager starts it again (openbox, fluxbox, twm, jwm); desktops
# lists the names --desktop takes. start with
# --private, or with no DISPLAY, starts a new X server: Xvfb picks a free
# display itself (-displayfd), so sessions started at once never meet on one.
# Without --private it takes the DISPLAY it is given, which must answer, and
# starts openbox there only when no window manager runs (as under xvfb-run).
# The size (default 1024x768) is that of a new server's screen, and
# --max-clients (64 and up, as the X server takes it) its client limit.
#
# The desktops: openbox, openbox-picom and openbox-xcompmgr (openbox under a
# compositor), xfwm4 and xfwm4-compositor, mutter (as an X11 window manager,
# in a D-Bus session of its own), metacity, i3, fluxbox, icewm, none (no
# window manager at all), and weston (its headless backend, with the display
# its XWayland serves); twm, awesome, kwin (KWin with its compositing and two
# virtual desktops), enlightenment, bspwm, herbstluftwm, jwm, wmaker,
# xfce4-session (with its panel), lxde, marco; sway and mutter-wayland
# (headless Wayland compositors, with the display their XWayland serves;
# sway as the user nobody, as it refuses root); openbox-2mon, xfwm4-2mon,
# i3-2mon and none-2mon (two monitors side by side, 1024x768 and 800x600, as
# two Xinerama heads of an Xephyr on an Xvfb); and openbox-picom-16 (a
# 16-bit display under picom); matchbox, dwm, subtle, vtwm (a virtual
# desktop two screens wide, panned by Alt+Right and Alt+Left), windowlab
# and wm2. Each desktop runs with a home folder and a TMPDIR inside STATE,
# so the settings and files it writes stay there. A desktop whose programs are
# missing ends start with status 77 and the reason on standard error; one
# that is installed but does not come up, within a patient wait, is a
# failure (status 1) with the logs of every try, the X server's among them,
# on standard error, as are other failures; every try's log is kept in STATE.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/script-helpers.sh"

desktops="openbox openbox-picom openbox-xcompmgr xfwm4 xfwm4-compositor mutter metacity i3 fluxbox icewm none weston
twm awesome kwin enlightenment bspwm herbstluftwm jwm wmaker xfce4-session lxde marco sway mutter-wayland
openbox-2mon xfwm4-2mon i3-2mon none-2mon openbox-picom-16 matchbox dwm subtle vtwm windowlab wm2"
desktops=$(echo $desktops)

usage() {
    echo "usage: x-session.sh start STATE [--private] [--size WIDTHxHEIGHT] [--desktop NAME] [--max-clients N] | stop STATE | stop-window-manager STATE | start-window-manager STATE | run STATE COMMAND... | desktops" >&2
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
# startTime PID: when the process started, in clock ticks since boot (the
# 22nd field of its stat, counted after the name, which may hold spaces).
startTime() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    set -- $stat
    echo "${20}"
}

# remember PID NAME: a program this session started, for endPrograms.
remember() {
    echo "$1 $2 $(startTime "$1")" >>"$state/pids"
}

# Only a process that is still the one remembered is ended: process ids come
# round again (pid_max is often 32768), and a server of this session's that
# ended long ago may share its id, and its name, with another session's.
endPrograms() {
    [ -d "$state" ] || return 0
    local pid name started leaders=
    [ -f "$state/pids" ] && while read -r pid name started; do
        [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$name" ] &&
            [ "$(startTime "$pid")" = "$started" ] && leaders="$pid $leaders"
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

# The temporary folders socketFolder made, removed.
removeSocketFolders() {
    local folder
    [ -f "$state/socket-folders" ] && while read -r folder; do
        rm -rf "$folder"
    done <"$state/socket-folders"
    rm -f "$state/socket-folders"
}

# A Wayland compositor claims its XWayland displays with lock files of its
# own (/tmp/.X<n>-lock, and the socket beside them) and leaves them when it
# is ended. Those made since the session started whose process has gone are
# stale, as an X server itself judges a lock, and go with the session.
removeStaleDisplayLocks() {
    local lock pid number
    [ -f "$state/started" ] || return 0
    for lock in /tmp/.X*-lock; do
        [ -f "$lock" ] && [ "$lock" -nt "$state/started" ] || continue
        pid=$(tr -d ' ' <"$lock" 2>/dev/null)
        [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null || continue
        number=${lock#/tmp/.X}
        number=${number%-lock}
        rm -f "$lock" "/tmp/.X11-unix/X$number"
    done
}

stopSession() {
    endPrograms
    removeSocketFolders
    removeStaleDisplayLocks
    rm -rf "$state"
}

# socketFolder NAME [elsewhere]: a private folder for a compositor's
# sockets, STATE/NAME where its path is short enough. A socket's name holds
# at most 107 bytes, and a build tree deep in a home folder can leave too
# few of them for the names a compositor puts there; then, or when told
# `elsewhere`, the folder is a temporary one, which stop removes with the
# session.
socketFolder() {
    local folder=$state/$1
    if [ ${#folder} -gt 64 ] || [ "${2:-}" = elsewhere ]; then
        folder=$(mktemp -d "${TMPDIR:-/tmp}/varnholt-run-XXXXXX") || return 1
        printf '%s\n' "$folder" >>"$state/socket-folders"
    fi
    mkdir -p "$folder" && chmod 700 "$folder" && echo "$folder"
}

if [ "$command" = stop ]; then
    [ $# -eq 0 ] || usage
    stopSession
    exit 0
fi

# The window manager's process group, as start recorded it in STATE/wm.
if [ "$command" = stop-window-manager ]; then
    [ $# -eq 0 ] || usage
    read -r pid name started <"$state/wm" 2>/dev/null || { echo "x-session.sh: no window manager recorded in $state" >&2; exit 1; }
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$name" ] && [ "$(startTime "$pid")" = "$started" ] ||
        { echo "x-session.sh: the window manager has gone already" >&2; exit 1; }
    kill -KILL -- "-$pid"
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || exit 0
        sleep 0.1
    done
    exit 1
fi
# start-window-manager starts the window manager of a session whose window
# manager was stopped, on its display, as a user starts it again.
restarting=false
if [ "$command" = start-window-manager ]; then
    [ $# -eq 0 ] || usage
    restarting=true
    set -- --desktop "$(cat "$state/desktop" 2>/dev/null)"
    case $(cat "$state/desktop" 2>/dev/null) in
    openbox | fluxbox | twm | jwm) ;;
    *) echo "x-session.sh: start-window-manager serves openbox, fluxbox, twm and jwm" >&2; exit 2 ;;
    esac
elif [ "$command" != start ]; then
    usage
fi

private=false
maxClients=
size=1024x768
depth=24
desktop=openbox
while [ $# -gt 0 ]; do
    case $1 in
    --private) private=true ;;
    --size | --desktop | --max-clients)
        [ $# -ge 2 ] || usage
        case $1 in
        --size) size=$2 ;;
        --desktop) desktop=$2 ;;
        *) maxClients=$2 ;;
        esac
        shift
        ;;
    *) usage ;;
    esac
    shift
done
case $size in *[!0-9x]* | x* | *x | *x*x*) echo "x-session.sh: size is WIDTHxHEIGHT: $size" >&2; exit 2 ;; esac
case " $desktops " in *" $desktop "*) ;; *) echo "x-session.sh: no desktop named $desktop; x-session.sh desktops lists them" >&2; exit 2 ;; esac
case $maxClients in *[!0-9]*) echo "x-session.sh: --max-clients takes a number: $maxClients" >&2; exit 2 ;; esac
width=${size%x*} height=${size#*x}

# cannotStart REASON: the desktop is not installed here, which a test
# reports as a skip, not a failure of the program.
cannotStart() {
    echo "x-session.sh: $desktop cannot start: $1" >&2
    endPrograms
    exit 77
}

# showLogs LOG: the end of LOG and of each earlier try's (LOG.1, ...), and
# of the X servers' logs, on standard error.
showLogs() {
    local file shown=" "
    for file in "$state/$1".[0-9]* "$state/$1" "$state"/xvfb.log* "$state"/xephyr.log*; do
        [ -f "$file" ] || continue
        case $shown in *" $file "*) continue ;; esac
        shown="$shown$file "
        echo "---- the end of $file:" >&2
        tail -n 30 "$file" >&2
    done
}

# didNotStart LOG: the desktop is installed but did not come up: a failure,
# which a skip would hide, with the logs of every try.
didNotStart() {
    echo "x-session.sh: $desktop is installed but did not come up on ${display:-no display}" >&2
    showLogs "$1"
    endPrograms
    removeSocketFolders
    exit 1
}

# keepLog LOG: a try's log, kept as LOG.N before the next try writes LOG.
keepLog() {
    local n=1
    [ -f "$state/$1" ] || return 0
    while [ -e "$state/$1.$n" ]; do n=$((n + 1)); done
    mv "$state/$1" "$state/$1.$n"
}

# neededBy DESKTOP: the programs a desktop of the larger set needs.
neededBy() {
    case $1 in
    twm) echo "Xvfb twm" ;;
    awesome) echo "Xvfb awesome" ;;
    kwin) echo "Xvfb kwin_x11 dbus-run-session" ;;
    enlightenment) echo "Xvfb enlightenment_start dbus-run-session xdotool" ;;
    bspwm) echo "Xvfb bspwm bspc" ;;
    herbstluftwm) echo "Xvfb herbstluftwm herbstclient" ;;
    jwm) echo "Xvfb jwm" ;;
    wmaker) echo "Xvfb wmaker" ;;
    xfce4-session) echo "Xvfb xfce4-session xfwm4 xfce4-panel dbus-run-session xdotool" ;;
    lxde) echo "Xvfb startlxde lxsession lxpanel openbox dbus-run-session xdotool" ;;
    marco) echo "Xvfb marco dbus-run-session" ;;
    sway) echo "sway Xwayland xhost setpriv" ;;
    mutter-wayland) echo "mutter Xwayland xhost dbus-run-session" ;;
    openbox-2mon) echo "Xvfb Xephyr openbox" ;;
    xfwm4-2mon) echo "Xvfb Xephyr xfwm4 dbus-run-session" ;;
    i3-2mon) echo "Xvfb Xephyr i3" ;;
    none-2mon) echo "Xvfb Xephyr" ;;
    openbox-picom-16) echo "Xvfb openbox picom" ;;
    matchbox) echo "Xvfb matchbox-window-manager" ;;
    dwm) echo "Xvfb dwm" ;;
    subtle) echo "Xvfb subtle" ;;
    vtwm) echo "Xvfb vtwm" ;;
    windowlab) echo "Xvfb windowlab" ;;
    wm2) echo "Xvfb wm2" ;;
    esac
}

# How long a desktop may take to come up: desktops start side by side with
# the other tests, and a loaded machine is slow.
patience=90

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
*) needed="$needed $(neededBy "$desktop")" ;;
esac
for tool in $needed; do
    command -v "$tool" >/dev/null || {
        [ "$desktop" = openbox ] || cannotStart "$tool is missing (tools/packages.sh lists it)"
        echo "x-session.sh: $tool is missing (tools/packages.sh lists it)" >&2
        exit 1
    }
done

# A session left behind by a run that was cut short goes first.
if ! $restarting; then
    stopSession
    mkdir -p "$state" || exit 1
    : >"$state/pids"
    : >"$state/started"
fi
home=$state/home
mkdir -p "$home" "$state/tmp"

# launch LOG COMMAND...: starts COMMAND in a process group of its own, with
# its output in STATE/LOG, and records it.
launch() {
    local log=$1
    shift
    setsid "$@" </dev/null >"$state/$log" 2>&1 &
    local pid=$! word name=
    # The name the group's leader ends with: env, setpriv and their settings
    # exec on.
    for word in "$@"; do
        case $word in env | *=* | setpriv | -*) continue ;; esac
        name=$(basename "$word" | cut -c1-15)
        break
    done
    remember "$pid" "$name"
    lastPid=$pid
}

# A desktop's programs see the session's display and a home of their own.
# An agent socket named up front keeps a desktop's session scripts from
# starting an ssh-agent of their own: the agent leaves the session's process
# group, so stop would never end it, and with TMPDIR too deep for a
# socket's name it makes its folder in /tmp.
launchOnDesktop() {
    local log=$1
    shift
    launch "$log" env DISPLAY="$display" HOME="$home" TMPDIR="$state/tmp" XDG_CONFIG_HOME="$home/.config" \
        XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" \
        SSH_AUTH_SOCK="$state/no-ssh-agent" "$@"
}

answers() {
    xdpyinfo -display "$1" >/dev/null 2>&1
}


alive() { kill -0 "$1" 2>/dev/null; }

# startXvfb: sets `display` once a new server answers, on a display the
# server finds free and writes to the descriptor -displayfd names.
# A server that starts side by side with others now and then ends at once;
# it is tried again.
startXvfb() {
    local tries
    for tries in 1 2 3; do
        startXvfbOnce && return 0
    done
    return 1
}

startXvfbOnce() {
    local where
    keepLog xvfb.log
    setsid Xvfb -displayfd 3 -screen 0 "${size}x${depth}" -nolisten tcp ${maxClients:+-maxclients "$maxClients"} \
        3>"$state/display-number" </dev/null >"$state/xvfb.log" 2>&1 &
    local pid=$!
    remember "$pid" Xvfb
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

# ---- the larger set of desktops ----

# A window manager that names no check window (twm) has taken the root
# window's substructure over once it runs.
rootRedirected() {
    xwininfo -display "$display" -root -events 2>/dev/null |
        sed -n '/Someone wants/,/Do not propagate/p' | grep -q SubstructureRedirect
}

# A desktop session is up once its window manager is and its panel shows.
panelShows() { DISPLAY=$display xdotool search --class "$1" >/dev/null 2>&1; }
xfcePanelUp() { windowManagerRuns && panelShows xfce4-panel; }
lxdePanelUp() { windowManagerRuns && panelShows lxpanel; }

# startDesktopSession READY LOG COMMAND...: a window manager, or a session
# that starts one, whose readiness READY tells; recorded in STATE/wm. One
# that ends at once, unable to open a display that answered a moment
# before (see startWindowManager), is started again. READY is asked once
# for each look: asked again, a query that fails now and then (a window that
# goes while xdotool walks the tree) would turn a session that came up into
# one that did not.
startDesktopSession() {
    local ready=$1 log=$2 pid tries
    shift 2
    for tries in 1 2 3; do
        [ "$tries" -gt 1 ] && keepLog "$log"
        launchOnDesktop "$log" "$@"
        pid=$lastPid
        up=false
        upOrDied() {
            "$ready" && up=true && return 0
            ! alive "$pid"
        }
        waitFor "$patience" upOrDied
        $up && alive "$pid" && tail -n 1 "$state/pids" >"$state/wm" && return 0
        alive "$pid" && return 1
    done
    return 1
}

# A script a window manager runs at start, made executable.
writeScript() {
    local file=$1
    shift
    printf '%s\n' '#!/bin/sh' "$@" >"$file" && chmod +x "$file"
}

startMoreDesktop() {
    local ok=false
    case $desktop in
    twm) startDesktopSession rootRedirected twm.log twm && ok=true ;;
    awesome) startDesktopSession windowManagerRuns awesome.log awesome && ok=true ;;
    kwin)
        # Two virtual desktops, so that the window can be on one not shown;
        # compositing is KWin's default, named here all the same.
        mkdir -p "$home/.config"
        printf '%s\n' '[Desktops]' 'Number=2' 'Rows=1' '' '[Compositing]' 'Enabled=true' \
            >"$home/.config/kwinrc"
        startDesktopSession windowManagerRuns kwin.log dbus-run-session -- kwin_x11 && ok=true
        ;;
    enlightenment)
        # The standard profile, as a user who has been through the first
        # start's wizard has it. Where no acpid runs, enlightenment greets
        # the session with a dialog that would lie over the test's window
        # and take its focus. It comes seconds after the window manager
        # runs, later on a busy machine, so it is waited for, and answered
        # as a user answers it: its OK, by Return (it passes over a close
        # request).
        startDesktopSession windowManagerRuns enlightenment.log env E_CONF_PROFILE=standard \
            dbus-run-session -- enlightenment_start && ok=true
        acpiDialog() { DISPLAY=$display xdotool search --name '^ACPI Error$' 2>/dev/null | head -n 1; }
        acpiDialogShown() { [ -n "$(acpiDialog)" ]; }
        acpiDialogGone() { [ -z "$(acpiDialog)" ]; }
        if $ok && [ ! -S /run/acpid.socket ]; then
            if waitFor 120 acpiDialogShown; then
                DISPLAY=$display xdotool windowactivate --sync "$(acpiDialog)" key Return >/dev/null 2>&1
                waitFor 30 acpiDialogGone || { echo "enlightenment's ACPI dialog stays" >&2; ok=false; }
            else
                echo "enlightenment showed no ACPI dialog" >>"$state/enlightenment.log"
            fi
        fi
        ;;
    bspwm)
        writeScript "$state/bspwmrc" 'bspc monitor -d 1 2'
        startDesktopSession windowManagerRuns bspwm.log bspwm -c "$state/bspwmrc" && ok=true
        ;;
    herbstluftwm)
        writeScript "$state/herbstluftwm-autostart" 'herbstclient rename default 1' 'herbstclient add 2'
        startDesktopSession windowManagerRuns herbstluftwm.log herbstluftwm --autostart "$state/herbstluftwm-autostart" && ok=true
        ;;
    jwm) startDesktopSession windowManagerRuns jwm.log jwm && ok=true ;;
    wmaker) startDesktopSession windowManagerRuns wmaker.log wmaker --no-dock --no-clip && ok=true ;;
    xfce4-session)
        # As installed but for the ssh-agent it starts, which leaves the
        # session's process group and outlives it.
        channels=$home/.config/xfce4/xfconf/xfce-perchannel-xml
        mkdir -p "$channels"
        printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
            '<channel name="xfce4-session" version="1.0">' \
            '  <property name="startup" type="empty">' \
            '    <property name="ssh-agent" type="empty">' \
            '      <property name="enabled" type="bool" value="false"/>' \
            '    </property>' '  </property>' '</channel>' >"$channels/xfce4-session.xml"
        startDesktopSession xfcePanelUp xfce4-session.log dbus-run-session -- xfce4-session && ok=true
        ;;
    lxde)
        # The session as installed but for its keyring, an ssh-agent that
        # leaves the session's process group and outlives it.
        mkdir -p "$home/.config/lxsession/LXDE"
        sed 's|^keyring/command=.*|keyring/command=|' /etc/xdg/lxsession/LXDE/desktop.conf \
            >"$home/.config/lxsession/LXDE/desktop.conf"
        startDesktopSession lxdePanelUp lxde.log dbus-run-session -- startlxde && ok=true
        ;;
    marco) startDesktopSession windowManagerRuns marco.log dbus-run-session -- marco && ok=true ;;
    matchbox) startDesktopSession windowManagerRuns matchbox.log matchbox-window-manager && ok=true ;;
    dwm) startDesktopSession windowManagerRuns dwm.log dwm && ok=true ;;
    subtle) startDesktopSession windowManagerRuns subtle.log subtle && ok=true ;;
    vtwm)
        # A virtual desktop two screens wide, without the icon manager and
        # the panner that would lie over the test's window, panned a whole
        # screen at a time by keys as a user pans it.
        printf '%s\n' 'VirtualDesktop "2x1-0-0" 16' 'NoTitle' 'NoIconManagers' 'NoDefaults' \
            'RandomPlacement' '"Right" = m : all : f.panright "100"' \
            '"Left" = m : all : f.panleft "100"' >"$state/vtwmrc"
        startDesktopSession rootRedirected vtwm.log vtwm -f "$state/vtwmrc" && ok=true
        ;;
    windowlab) startDesktopSession rootRedirected windowlab.log windowlab && ok=true ;;
    wm2) startDesktopSession rootRedirected wm2.log wm2 && ok=true ;;
    esac
    $ok || didNotStart "$desktop.log"
}

# Two monitors side by side: an Xephyr with two Xinerama heads, 1024x768
# and 800x600, in a window of an Xvfb of their joint size.
startTwoMonitors() {
    size=1824x768
    startXvfb || return 1
    local host=$display tries
    for tries in 1 2 3; do
        startXephyr "$host" && return 0
    done
    return 1
}

startXephyr() {
    local host=$1 number=
    display=
    setsid env DISPLAY="$host" Xephyr -displayfd 3 +xinerama -screen 1024x768 -screen 800x600 \
        -origin 1024,0 -nolisten tcp 3>"$state/xephyr-number" </dev/null >"$state/xephyr.log" 2>&1 &
    local pid=$!
    remember "$pid" Xephyr
    xephyrAnswers() {
        number=$(cat "$state/xephyr-number" 2>/dev/null)
        { [ -n "$number" ] && answers ":$number"; } || ! alive "$pid"
    }
    waitFor "$patience" xephyrAnswers
    if ! alive "$pid" || ! answers ":$number"; then
        kill "$pid" 2>/dev/null
        return 1
    fi
    display=:$number
}

# A headless Wayland compositor with XWayland. It names its X display to a
# command it runs, which also lets root's clients (the tests) onto it: the
# X server admits its own user only. sway refuses to run as root, so it runs
# as nobody, in folders of its own that nobody may write.
startWaylandDesktop() {
    local where=$state/$desktop pid runtime place=
    if [ "$desktop" = sway ]; then
        chmod 711 "$state"
        # nobody cannot reach a session folder below a private one (what
        # mktemp -d makes, say): then its folders are temporary ones.
        setpriv --reuid=nobody --regid=nogroup --clear-groups test -x "$state" || place=elsewhere
    fi
    if [ -n "$place" ]; then
        where=$(socketFolder "$desktop" elsewhere) || return 1
    fi
    mkdir -p "$where" && runtime=$(socketFolder "$desktop-runtime" $place) || return 1
    local tell="xhost +si:localuser:root >/dev/null && echo \$DISPLAY >$where/display"
    if [ "$desktop" = sway ]; then
        printf '%s\n' 'xwayland enable' "output HEADLESS-1 resolution ${width}x${height}" \
            "exec sh -c '$tell'" >"$where/config"
        chown -R nobody:nogroup "$where" "$runtime"
        launch sway.log env -i PATH="$PATH" HOME="$where" XDG_RUNTIME_DIR="$runtime" \
            WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
            setpriv --reuid=nobody --regid=nogroup --clear-groups sway -c "$where/config"
    else
        launch mutter-wayland.log env -i PATH="$PATH" HOME="$where" XDG_RUNTIME_DIR="$runtime" \
            dbus-run-session -- mutter --headless --wayland --virtual-monitor "${width}x${height}" \
            -- sh -c "$tell && exec sleep infinity"
    fi
    pid=$lastPid
    toldOrDied() { [ -s "$where/display" ] || ! alive "$pid"; }
    waitFor "$patience" toldOrDied
    display=$(cat "$where/display" 2>/dev/null)
    alive "$pid" && [ -n "$display" ] && answers "$display" || didNotStart "$desktop.log"
}

display=
ownServer=false
$restarting && display=$(cat "$state/display")
case $restarting-$desktop in
true-*) ;;
*-weston)
    runtime=$(socketFolder runtime) || didNotStart weston.log
    launch weston.log env XDG_RUNTIME_DIR="$runtime" HOME="$home" weston --backend=headless-backend.so \
        --xwayland --width="$width" --height="$height" --idle-time=0 \
        --socket="varnholt-$(basename "$state")-$$"
    westonPid=$lastPid
    westonUpOrDied() { westonDisplay || ! alive "$westonPid"; }
    waitFor "$patience" westonUpOrDied
    alive "$westonPid" && westonDisplay || didNotStart weston.log
    ;;
*-sway | *-mutter-wayland) startWaylandDesktop ;;
*-2mon) startTwoMonitors || didNotStart xephyr.log ;;
*)
    if $private || [ -z "${DISPLAY:-}" ]; then
        [ "$desktop" = openbox-picom-16 ] && depth=16
        startXvfb || { echo "x-session.sh: no X server could be started" >&2; showLogs xvfb.log; endPrograms; exit 1; }
        ownServer=true
    elif answers "$DISPLAY"; then
        display=$DISPLAY
    else
        echo "x-session.sh: DISPLAY=$DISPLAY does not answer; unset DISPLAY for a private X server" >&2
        exit 1
    fi
    ;;
esac

# startWindowManager LOG COMMAND...: true once a window manager announces
# itself on the display (asked once a look, as in startDesktopSession). Now and then, with sessions starting and stopping
# side by side, a window manager cannot open the display of a new server that
# answered a moment before; on a server of our own it is tried again on a
# new one. The window manager is recorded in STATE/wm.
startWindowManager() {
    local tries=1 pid
    for (( ; ; tries++)); do
        [ "$tries" -gt 1 ] && keepLog "$1"
        launchOnDesktop "$@"
        pid=$lastPid
        up=false
        upOrDied() {
            windowManagerRuns && up=true && return 0
            ! alive "$pid"
        }
        waitFor "$patience" upOrDied
        $up && tail -n 1 "$state/pids" >"$state/wm" && return 0
        if alive "$pid" || [ "$tries" -ge 3 ]; then
            return 1
        fi
        # On a server of another's (Xephyr's, the fixture's) the same one
        # is tried again.
        $ownServer || continue
        endPrograms
        startXvfb || return 1
    done
}

case $desktop in
openbox | openbox-picom | openbox-xcompmgr | openbox-picom-16 | openbox-2mon)
    if ! windowManagerRuns; then
        startWindowManager openbox.log openbox || {
            echo "x-session.sh: openbox did not start on $display" >&2
            showLogs openbox.log
            endPrograms
            exit 1
        }
    fi
    if [ "$desktop" = openbox-picom ] || [ "$desktop" = openbox-picom-16 ]; then
        launchOnDesktop picom.log picom --backend xrender --write-pid-path "$state/compositor.pid"
        waitFor "$patience" compositorRuns || didNotStart picom.log
    elif [ "$desktop" = openbox-xcompmgr ]; then
        launchOnDesktop xcompmgr.log xcompmgr
        # xcompmgr says nothing when it is ready; it has redirected the
        # screen once it has run for a moment without dying.
        sleep 1
        alive "$lastPid" || didNotStart xcompmgr.log
    fi
    ;;
xfwm4 | xfwm4-2mon) startWindowManager xfwm4.log dbus-run-session -- xfwm4 --compositor=off || didNotStart xfwm4.log ;;
xfwm4-compositor) startWindowManager xfwm4.log dbus-run-session -- xfwm4 --compositor=on || didNotStart xfwm4.log ;;
mutter) startWindowManager mutter.log dbus-run-session -- mutter --x11 || didNotStart mutter.log ;;
metacity) startWindowManager metacity.log dbus-run-session -- metacity || didNotStart metacity.log ;;
i3 | i3-2mon)
    # A configuration of our own: the packaged one starts a bar and asks
    # the user to set i3 up.
    printf '%s\n' '# i3 config file (v4)' 'font pango:monospace 8' >"$state/i3.config"
    startWindowManager i3.log i3 -c "$state/i3.config" || didNotStart i3.log
    ;;
fluxbox) startWindowManager fluxbox.log fluxbox || didNotStart fluxbox.log ;;
icewm) startWindowManager icewm.log icewm || didNotStart icewm.log ;;
none | weston | none-2mon | sway | mutter-wayland) ;;
*) startMoreDesktop ;;
esac
echo "$display" >"$state/display"
echo "$desktop" >"$state/desktop"
echo "$display"
