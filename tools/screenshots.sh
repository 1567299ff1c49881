#!/usr/bin/env bash
# Takes README's two pictures from the real program on a private Xvfb with
# openbox (tools/x-session.sh): docs/first-view.png, the window as it opens,
# and docs/textured-view.png, after t and a look to the side with the right
# button. Runs the start script's build in build/ (bash tools/start.sh
# makes it; ImageMagick's import takes the pictures). Installs what is
# missing: the X session's packages and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/script-helpers.sh
. tools/packages.sh
installMissing $sessionPackages imagemagick
program=$PWD/build/varnholt-world
[ -x "$program" ] || { echo "screenshots.sh: build the program first: bash tools/start.sh" >&2; exit 1; }
state=$(mktemp -d /tmp/varnholt-shots-XXXXXX)
programPid=
cleanUp() {
    [ -z "$programPid" ] || kill "$programPid" 2>/dev/null
    bash tools/x-session.sh stop "$state"
}
trap cleanUp EXIT
DISPLAY=$(bash tools/x-session.sh start "$state" --private)
export DISPLAY

pointerAt() { [ "$(xdotool getmouselocation --shell | head -n 2 | tr '\n' ' ')" = "X=$1 Y=$2 " ]; }
eval "$(xdotool getdisplaygeometry --shell)"
# The pointer's disc parks in the lower right corner, clear of the view.
parkX=$((WIDTH - 60)) parkY=$((HEIGHT - 60))
xdotool mousemove "$parkX" "$parkY"

(cd build/textures && exec "$program") >"$state/program.log" 2>&1 &
programPid=$!
window=$(timeout 30 xdotool search --sync --pid "$programPid" --name '^Varnholt World$' | head -n 1)
fullScreen() {
    xdotool getwindowgeometry --shell "$window" | grep -qx "WIDTH=$WIDTH"
}
waitFor 20 fullScreen
# The frame rate, measured over the first second, shows 0 until then.
rateLine() { import -window root -crop "240x40+0+$((HEIGHT - 80))" rgb:- 2>/dev/null | md5sum; }
firstRate=$(rateLine)
rateShown() { [ "$(rateLine)" != "$firstRate" ]; }
waitFor 10 rateShown
import -window root docs/first-view.png

# t for the sky and ground textures, then the right button held and the
# mouse moved: 0.2 degrees a pixel, a quarter turn to the left and the
# pitch of the first view back to level.
xdotool windowactivate --sync "$window" key t mousedown 3
waitFor 10 pointerAt $((WIDTH / 2)) $((HEIGHT / 2))
xdotool mousemove $((WIDTH / 2 + 450)) $((HEIGHT / 2 - 150))
waitFor 10 pointerAt $((WIDTH / 2)) $((HEIGHT / 2))
xdotool mouseup 3
waitFor 10 pointerAt "$parkX" "$parkY"
skyTextured() {
    [ "$(import -window root -crop "${WIDTH}x$((HEIGHT / 4))+0+0" -format %k info: 2>/dev/null || echo 0)" -gt 100 ]
}
waitFor 10 skyTextured
import -window root docs/textured-view.png
xdotool key Escape
waitFor 10 bash -c "! kill -0 $programPid 2>/dev/null"
programPid=
echo "docs/first-view.png and docs/textured-view.png written"
