#!/usr/bin/env bash
# Soak run: the real program on a private Xvfb display with openbox
# (tools/x-session.sh), driven by random xdotool input and window-manager
# storms for a set time, with its standard output now and then closed or a
# pipe whose reader has gone, watching its resident memory and catching
# every crash and hang.
#
#   tools/soak.sh [seconds] [program] [seed]
#
# seconds  how long to drive the program (default 600)
# program  the binary (default build/varnholt-world in the repository, which
#          tools/start.sh builds); it runs from the textures folder beside it
# seed     for the input stream (default: the shell's process id)
#
# The input: mouse moves, clicks, bands, CTRL-drags, mouse-look, the wheel,
# the keyboard's commands but Esc, bookmarks and arrow flights; and storms
# of window-manager requests: out of full screen and back, resizes down to
# one pixel, maximising, minimising and restoring.
#
# The program is ended with Esc and started again every quarter of the time
# (at least every 15 s), each run with its standard output in the next of
# three ways: a log file; closed (>&-); a pipe whose reader quits after the
# first line (| head -n 1), so later lines meet a broken pipe.
#
# Prints the resident memory (VmRSS) once start-up has settled, every 30
# seconds and at the end of each run; every death with its exit status or
# signal, and every hang (no processor time used for a while, or Esc not
# obeyed), after which the program is started again. Removed objects are
# never freed and every n press adds a cube that stays, so the lines give
# the number of n presses: memory should stay flat apart from those. They
# give the number of picks asked for too, as the GL driver may keep memory
# for each: Mesa 22.3's llvmpipe keeps, at every selection pass drawn with
# glBegin/glEnd, the immediate-mode vertices drawn since the previous pass,
# up to about 512 kB. Exits 1 if the program crashed or hung at all, 2 if it
# could not be started or driven. Every X request is bounded in time, so the
# soak ends within about a minute of the time asked for.
set -uo pipefail

duration=${1:-600}
program=${2:-}
seed=${3:-$$}
case $duration in '' | *[!0-9]*) echo "seconds must be a whole number: $duration" >&2; exit 2 ;; esac
case $seed in '' | *[!0-9]*) echo "seed must be a whole number: $seed" >&2; exit 2 ;; esac
# A program named on the command line is found from the caller's folder.
if [ -n "$program" ]; then
    program=$(realpath -- "$program") || exit 2
fi
cd "$(dirname "$0")/.."
program=${program:-$PWD/build/varnholt-world}
workDir=$(dirname -- "$program")/textures
[ -x "$program" ] || { echo "not an executable program: $program (bash tools/start.sh builds it)" >&2; exit 2; }
[ -d "$workDir" ] || { echo "no textures folder beside the program: $workDir" >&2; exit 2; }
# What the session and the input need beyond a build.
. tools/packages.sh
installMissing $sessionPackages wmctrl || exit 2

readonly screenWidth=1024 screenHeight=768
readonly settleSeconds=3       # start-up, first frames, driver compilation
readonly reportEverySeconds=30
readonly hangSeconds=10        # without processor time, the program hangs
readonly windowTitle="Varnholt World"
restartEverySeconds=$((duration / 4))
[ "$restartEverySeconds" -lt 15 ] && restartEverySeconds=15
outputModes=(file closed broken-pipe)

RANDOM=$seed
logDir=$(mktemp -d /tmp/varnholt-soak-XXXXXX)

programPid=
cleanup() {
    [ -n "$programPid" ] && kill -9 "$programPid" 2>/dev/null
    bash tools/x-session.sh stop "$logDir/x-session"
}
trap cleanup EXIT
trap 'exit 2' INT TERM
DISPLAY=$(bash tools/x-session.sh start "$logDir/x-session" --private \
    --size "${screenWidth}x${screenHeight}") || exit 2
export DISPLAY

echo "soak: $program in $workDir on $DISPLAY for $duration s, seed $seed, a new run every $restartEverySeconds s, logs in $logDir"

# An X request, bounded in time, quiet, and traced in actions.log, so a
# crash can be read against the input that led to it.
x() {
    echo "$(stamp) $*" >>"$logDir/actions.log"
    timeout 5 "$@" >/dev/null 2>&1
}

rssKb() {  # empty once the program is gone
    awk '/^VmRSS:/ { print $2 }' "/proc/$programPid/status" 2>/dev/null
}
rss() {
    local kb
    kb=$(rssKb)
    echo "${kb:-gone}${kb:+ kB}"
}
cpuTicks() {  # user and system time; empty once the program is gone
    awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$programPid/stat" 2>/dev/null
}

started=$SECONDS
stamp() {
    printf '[%4d s]' $((SECONDS - started))
}

runs=0
nThisRun=0  # n presses since the last start
picksThisRun=0
startKb=
window=
outputMode=
runStarted=0
lastTicks=
lastTicksAt=0
launch() {
    runs=$((runs + 1))
    nThisRun=0
    picksThisRun=0
    outputMode=${outputModes[(runs - 1) % ${#outputModes[@]}]}
    local log="$logDir/program-$runs.log"
    case $outputMode in
    file) (cd "$workDir" && exec "$program") >>"$log" 2>&1 & ;;
    closed) (cd "$workDir" && exec "$program" >&- 2>>"$log") & ;;
    broken-pipe) (cd "$workDir" && exec "$program" 2>>"$log" > >(head -n 1 >>"$log")) & ;;
    esac
    programPid=$!
    window=$(timeout 20 xdotool search --sync --pid "$programPid" --name "^$windowTitle\$" 2>/dev/null | head -n 1)
    if [ -z "$window" ]; then
        echo "$(stamp) run $runs: no window titled \"$windowTitle\" appeared; see $log" >&2
        tail -n 5 "$log" | sed 's/^/    /' >&2
        return 1
    fi
    x xdotool windowactivate --sync "$window"
    sleep "$settleSeconds"
    x xdotool key alt+0
    startKb=$(rssKb)
    runStarted=$SECONDS
    lastTicks=$(cpuTicks)
    lastTicksAt=$SECONDS
    echo "$(stamp) run $runs: pid $programPid, output to $outputMode, VmRSS at start $(rss)"
}

crashes=0
hangs=0
reportDeath() {  # exit status
    local status=$1
    crashes=$((crashes + 1))
    if [ "$status" -gt 128 ]; then
        echo "$(stamp) CRASH $crashes: run $runs (output to $outputMode) killed by signal $((status - 128)) ($(kill -l $((status - 128)) 2>/dev/null)); see $logDir/program-$runs.log"
    else
        echo "$(stamp) CRASH $crashes: run $runs (output to $outputMode) exited with status $status; see $logDir/program-$runs.log"
    fi
    tail -n 5 "$logDir/program-$runs.log" | sed 's/^/    /'
}
reportHang() {  # what it failed to do
    hangs=$((hangs + 1))
    echo "$(stamp) HANG $hangs: run $runs (output to $outputMode) $1; killed; see $logDir/program-$runs.log"
    kill -9 "$programPid" 2>/dev/null
    wait "$programPid" 2>/dev/null
}
# Reports a death or a hang of the program and starts it again; false once
# it cannot.
checkAlive() {
    if ! kill -0 "$programPid" 2>/dev/null; then
        wait "$programPid"
        reportDeath $?
        launch
        return
    fi
    [ $((SECONDS - lastTicksAt)) -lt "$hangSeconds" ] && return 0
    local ticks
    ticks=$(cpuTicks)
    if [ -n "$ticks" ] && [ "$ticks" = "$lastTicks" ]; then
        reportHang "used no processor time in $((SECONDS - lastTicksAt)) s"
        launch
        return
    fi
    lastTicks=$ticks
    lastTicksAt=$SECONDS
}

between() {  # a whole number in lo..hi
    echo $(($1 + RANDOM % ($2 - $1 + 1)))
}
randomX() { between 0 $((screenWidth - 1)); }
randomY() { between 0 $((screenHeight - 1)); }
pause() {  # 0.01 to 0.1 s
    printf '0.%02d' "$(between 1 10)"
}

endRun() {  # Esc, then the run's figures; a run that ignores Esc hangs
    local endKb
    endKb=$(rssKb)
    # Shown and focused, whatever the last storm left, so Esc reaches it.
    x wmctrl -i -a "$window"
    x xdotool windowactivate --sync "$window"
    local focus
    focus=$(timeout 5 xdotool getwindowfocus 2>/dev/null)
    x xdotool key Escape
    for _ in $(seq 100); do
        kill -0 "$programPid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$programPid" 2>/dev/null; then
        if [ "$focus" = "$window" ]; then
            reportHang "did not end within 10 s of Esc"
        else
            reportHang "did not end within 10 s of Esc, which went to window ${focus:-none}, not $window"
        fi
    else
        wait "$programPid"
        local status=$?
        [ "$status" -ne 0 ] && reportDeath "$status"
    fi
    if [ -n "$startKb" ] && [ -n "$endKb" ]; then
        echo "$(stamp) run $runs: VmRSS at the end $endKb kB, grew by $((endKb - startKb)) kB in $((SECONDS - runStarted)) s with $nThisRun n presses and $picksThisRun picks asked for"
    fi
}

# Keys of the keyboard table but Esc, with a few that have no command. The
# start view is stored in bookmark 0 at every start, so 0 flies back to the
# scene now and then, wherever the input has turned the camera.
keys=(space bracketleft bracketright Delete e n r t y m 0 0 0 1 2 3 4 5 6 7 8 9 x q a E N)
arrows=(Left Right Up Down)
nPresses=0
deletePresses=0
leftReleases=0  # every one without CTRL asks for a pick
storms=0
actions=0

# A gesture: a band or a click, a CTRL-drag, at random points with short
# pauses. Buttons and CTRL are released in the same call.
drag() {  # button, xdotool commands before the press, after the release
    local button=$1 before=$2 after=$3 steps
    steps=$(between 1 8)
    local chain=($before mousemove "$(randomX)" "$(randomY)" mousedown "$button")
    for _ in $(seq "$steps"); do
        chain+=(sleep "$(pause)" mousemove "$(randomX)" "$(randomY)")
    done
    chain+=(mouseup "$button" $after)
    x xdotool "${chain[@]}"
}

# Mouse-look: small moves, as the pointer is kept at the centre.
look() {
    local steps chain=(mousemove "$(randomX)" "$(randomY)" mousedown 3)
    steps=$(between 1 8)
    for _ in $(seq "$steps"); do
        chain+=(sleep "$(pause)" mousemove_relative -- "$(between -40 40)" "$(between -40 40)")
    done
    chain+=(mouseup 3)
    x xdotool "${chain[@]}"
}

# A burst of window-manager requests, as a desktop makes them: out of full
# screen and back, sizes down to a pixel, maximised, minimised and restored.
# It always ends with the window shown and focused, most often full screen.
storm() {
    local steps
    steps=$(between 1 6)
    for _ in $(seq "$steps"); do
        case $(between 0 5) in
        0) x wmctrl -i -r "$window" -b toggle,fullscreen ;;
        1)
            x wmctrl -i -r "$window" -b remove,fullscreen
            x xdotool windowsize "$window" "$(between 1 "$screenWidth")" "$(between 1 "$screenHeight")"
            ;;
        2)
            x wmctrl -i -r "$window" -b remove,fullscreen
            x xdotool windowsize "$window" "$(between 1 4)" "$(between 1 4)"
            ;;
        3) x wmctrl -i -r "$window" -b toggle,maximized_vert,maximized_horz ;;
        4)
            x xdotool windowminimize "$window"
            sleep "$(pause)"
            x wmctrl -i -a "$window"
            ;;
        5) x xdotool windowmove "$window" "$(randomX)" "$(randomY)" ;;
        esac
        sleep "$(pause)"
    done
    x wmctrl -i -a "$window"
    [ "$(between 0 3)" -ne 0 ] && x wmctrl -i -r "$window" -b add,fullscreen
    storms=$((storms + 1))
}

act() {
    local roll key
    roll=$(between 0 99)
    if [ "$roll" -lt 15 ]; then
        x xdotool mousemove "$(randomX)" "$(randomY)"
    elif [ "$roll" -lt 27 ]; then
        x xdotool mousemove "$(randomX)" "$(randomY)" click 1
        leftReleases=$((leftReleases + 1))
        picksThisRun=$((picksThisRun + 1))
    elif [ "$roll" -lt 36 ]; then
        drag 1 "" ""
        leftReleases=$((leftReleases + 1))
        picksThisRun=$((picksThisRun + 1))
    elif [ "$roll" -lt 44 ]; then
        drag 1 "keydown ctrl" "keyup ctrl"
    elif [ "$roll" -lt 52 ]; then
        look
    elif [ "$roll" -lt 55 ]; then
        x xdotool click "$(between 2 5)"  # middle and the wheel
    elif [ "$roll" -lt 84 ]; then
        key=${keys[RANDOM % ${#keys[@]}]}
        if [ "$key" != "n" ] && [ "$(between 0 4)" -eq 0 ]; then
            # Held briefly: repeats for the held-key commands
            x xdotool keydown "$key" sleep "$(pause)" keyup "$key"
        else
            x xdotool key "$key"
        fi
        if [ "$key" = "n" ]; then
            nPresses=$((nPresses + 1))
            nThisRun=$((nThisRun + 1))
        fi
        [ "$key" = "Delete" ] && deletePresses=$((deletePresses + 1))
    elif [ "$roll" -lt 90 ]; then
        x xdotool key "alt+$(between 1 9)"  # store a bookmark
    elif [ "$roll" -lt 97 ]; then
        key=${arrows[RANDOM % ${#arrows[@]}]}
        x xdotool keydown "$key" sleep "0.$(between 1 6)" keyup "$key"
    else
        storm
    fi
    actions=$((actions + 1))
}

launch || exit 2
nextReport=$((SECONDS + reportEverySeconds))
end=$((SECONDS + duration))
while [ "$SECONDS" -lt "$end" ]; do
    act
    sleep "$(pause)"
    checkAlive || exit 2
    if [ "$SECONDS" -ge "$nextReport" ]; then
        echo "$(stamp) VmRSS $(rss), $actions actions, $storms storms, $leftReleases picks asked for, $nPresses n presses, $crashes crashes, $hangs hangs"
        nextReport=$((nextReport + reportEverySeconds))
    fi
    if [ $((SECONDS - runStarted)) -ge "$restartEverySeconds" ] && [ $((end - SECONDS)) -ge 10 ]; then
        endRun
        launch || exit 2
    fi
done
endRun
programPid=
picks=$(cat "$logDir"/program-*.log | grep -c -- '^---selecting' || true)
echo "soak: $actions actions in $duration s over $runs runs, $storms window-manager storms"
echo "soak: $leftReleases picks asked for, $picks of them hit something in the runs whose output was kept, $deletePresses DEL presses"
echo "soak: $nPresses n presses, $nThisRun in the last run: that many cubes added to the 1000 objects of the last run, kept in memory by design"
echo "soak: $crashes crashes, $hangs hangs"
[ "$crashes" -eq 0 ] && [ "$hangs" -eq 0 ]
