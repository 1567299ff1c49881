#!/usr/bin/env bash
# Soak run: the real program on a private Xvfb display with openbox, driven
# by random xdotool input for a set time, watching its resident memory and
# catching every crash.
#
#   tools/soak.sh [seconds] [program] [seed]
#
# seconds  how long to drive the program (default 600)
# program  the binary (default build/varnholt-world in the repository); it
#          runs from the textures folder beside it
# seed     for the input stream (default: the shell's process id)
#
# Prints the resident memory (VmRSS) once start-up has settled, every 30
# seconds and at the end; every death with its exit status or signal, after
# which the program is started again. Removed objects are never freed and
# every n press adds a cube that stays, so the last lines give the number of
# n presses: memory should stay flat apart from those. They give the number
# of picks asked for too, as the GL driver may keep memory for each: Mesa
# 22.3's llvmpipe keeps, at every selection pass drawn with glBegin/glEnd,
# the immediate-mode vertices drawn since the previous pass, up to about
# 512 kB. Exits 1 if the program died at all, 2 if it could not be started
# or driven.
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
[ -x "$program" ] || { echo "not an executable program: $program" >&2; exit 2; }
[ -d "$workDir" ] || { echo "no textures folder beside the program: $workDir" >&2; exit 2; }
for tool in Xvfb openbox xdotool xdpyinfo; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (tools/packages.sh lists it)" >&2; exit 2; }
done

readonly screenWidth=1024 screenHeight=768
readonly settleSeconds=3       # start-up, first frames, driver compilation
readonly reportEverySeconds=30
readonly windowTitle="Varnholt World"

RANDOM=$seed
logDir=$(mktemp -d /tmp/varnholt-soak-XXXXXX)

# A display of our own: the first free number from 120 on.
display=120
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do
    display=$((display + 1))
done
Xvfb ":$display" -screen 0 "${screenWidth}x${screenHeight}x24" -nolisten tcp \
    >"$logDir/xvfb.log" 2>&1 &
xvfbPid=$!
programPid=
openboxPid=
cleanup() {
    [ -n "$programPid" ] && kill "$programPid" 2>/dev/null
    [ -n "$openboxPid" ] && kill "$openboxPid" 2>/dev/null
    kill "$xvfbPid" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT
trap 'exit 2' INT TERM
for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X$display" ] && break
    sleep 0.1
done
export DISPLAY=":$display"
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start on $DISPLAY" >&2; exit 2; }
openbox >"$logDir/openbox.log" 2>&1 &
openboxPid=$!
sleep 1

echo "soak: $program in $workDir on $DISPLAY for $duration s, seed $seed, logs in $logDir"

rssKb() {  # empty once the program is gone
    awk '/^VmRSS:/ { print $2 }' "/proc/$programPid/status" 2>/dev/null
}
rss() {
    local kb
    kb=$(rssKb)
    echo "${kb:-gone}${kb:+ kB}"
}

started=$SECONDS
stamp() {
    printf '[%4d s]' $((SECONDS - started))
}

runs=0
nThisRun=0  # n presses since the last start
picksThisRun=0
startKb=
launch() {
    runs=$((runs + 1))
    nThisRun=0
    picksThisRun=0
    (cd "$workDir" && exec "$program") >>"$logDir/program-$runs.log" 2>&1 &
    programPid=$!
    local window
    window=$(timeout 20 xdotool search --sync --pid "$programPid" --name "$windowTitle" 2>/dev/null | head -n 1)
    if [ -z "$window" ]; then
        echo "$(stamp) no window titled \"$windowTitle\" appeared; see $logDir/program-$runs.log" >&2
        return 1
    fi
    xdotool windowactivate --sync "$window" >/dev/null 2>&1
    sleep "$settleSeconds"
    xdotool key alt+0 >/dev/null 2>&1
    startKb=$(rssKb)
    echo "$(stamp) run $runs: pid $programPid, VmRSS at start $(rss)"
}

crashes=0
# Reports a death of the program and starts it again; false once it cannot.
checkAlive() {
    kill -0 "$programPid" 2>/dev/null && return 0
    wait "$programPid"
    local status=$?
    crashes=$((crashes + 1))
    if [ "$status" -gt 128 ]; then
        echo "$(stamp) CRASH $crashes: killed by signal $((status - 128)) ($(kill -l $((status - 128)) 2>/dev/null)); see $logDir/program-$runs.log"
    else
        echo "$(stamp) CRASH $crashes: exited with status $status; see $logDir/program-$runs.log"
    fi
    tail -n 5 "$logDir/program-$runs.log" | sed 's/^/    /'
    launch
}

between() {  # a whole number in lo..hi
    echo $(($1 + RANDOM % ($2 - $1 + 1)))
}
randomX() { between 0 $((screenWidth - 1)); }
randomY() { between 0 $((screenHeight - 1)); }
pause() {  # 0.01 to 0.1 s
    printf '0.%02d' "$(between 1 10)"
}

# Keys of the keyboard table but Esc, with a few that have no command. The
# start view is stored in bookmark 0 at every start, so 0 flies back to the
# scene now and then, wherever the input has turned the camera.
keys=(space bracketleft bracketright Delete e n r t y m 0 0 0 1 2 3 4 5 6 7 8 9 x q a E N)
arrows=(Left Right Up Down)
nPresses=0
deletePresses=0
leftReleases=0  # every one without CTRL asks for a pick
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
    xdotool "${chain[@]}" >/dev/null 2>&1
}

# Mouse-look: small moves, as the pointer is kept at the centre.
look() {
    local steps chain=(mousemove "$(randomX)" "$(randomY)" mousedown 3)
    steps=$(between 1 8)
    for _ in $(seq "$steps"); do
        chain+=(sleep "$(pause)" mousemove_relative -- "$(between -40 40)" "$(between -40 40)")
    done
    chain+=(mouseup 3)
    xdotool "${chain[@]}" >/dev/null 2>&1
}

act() {
    local roll key
    roll=$(between 0 99)
    if [ "$roll" -lt 15 ]; then
        xdotool mousemove "$(randomX)" "$(randomY)" >/dev/null 2>&1
    elif [ "$roll" -lt 27 ]; then
        xdotool mousemove "$(randomX)" "$(randomY)" click 1 >/dev/null 2>&1
        leftReleases=$((leftReleases + 1))
        picksThisRun=$((picksThisRun + 1))
    elif [ "$roll" -lt 37 ]; then
        drag 1 "" ""
        leftReleases=$((leftReleases + 1))
        picksThisRun=$((picksThisRun + 1))
    elif [ "$roll" -lt 45 ]; then
        drag 1 "keydown ctrl" "keyup ctrl"
    elif [ "$roll" -lt 53 ]; then
        look
    elif [ "$roll" -lt 56 ]; then
        xdotool click "$(between 2 5)" >/dev/null 2>&1  # middle and the wheel
    elif [ "$roll" -lt 86 ]; then
        key=${keys[RANDOM % ${#keys[@]}]}
        if [ "$key" != "n" ] && [ "$(between 0 4)" -eq 0 ]; then
            # Held briefly: repeats for the held-key commands
            xdotool keydown "$key" sleep "$(pause)" keyup "$key" >/dev/null 2>&1
        else
            xdotool key "$key" >/dev/null 2>&1
        fi
        if [ "$key" = "n" ]; then
            nPresses=$((nPresses + 1))
            nThisRun=$((nThisRun + 1))
        fi
        [ "$key" = "Delete" ] && deletePresses=$((deletePresses + 1))
    elif [ "$roll" -lt 92 ]; then
        xdotool key "alt+$(between 1 9)" >/dev/null 2>&1  # store a bookmark
    else
        key=${arrows[RANDOM % ${#arrows[@]}]}
        xdotool keydown "$key" sleep "0.$(between 1 6)" keyup "$key" >/dev/null 2>&1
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
        echo "$(stamp) VmRSS $(rss), $actions actions, $leftReleases picks asked for, $nPresses n presses, $crashes crashes"
        nextReport=$((nextReport + reportEverySeconds))
    fi
done
echo "$(stamp) run $runs: VmRSS at the end $(rss)"
endKb=$(rssKb)
if [ -n "$startKb" ] && [ -n "$endKb" ]; then
    echo "soak: run $runs grew by $((endKb - startKb)) kB with $nThisRun n presses and $picksThisRun picks asked for"
fi
picks=$(cat "$logDir"/program-*.log | grep -c -- '^---selecting' || true)
echo "soak: $actions actions in $duration s, $leftReleases picks asked for, $picks of them hit something, $deletePresses DEL presses"
echo "soak: $nPresses n presses, $nThisRun since the last start: that many cubes added to the 1000 objects of the last run, kept in memory by design"
echo "soak: $crashes crashes"
[ "$crashes" -eq 0 ]
