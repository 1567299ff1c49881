#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the plain and the
# sanitizer trees, and runs ctest in both under a private Xvfb display with
# openbox as window manager. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
installMissing $buildPackages $testPackages

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNHOLT_TESTS=ON
cmake --build build -j "$jobs"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNHOLT_SANITIZE=ON -DVARNHOLT_TESTS=ON
cmake --build build-asan -j "$jobs"

# A display of our own: the first free number from 90 on.
display=90
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do
    display=$((display + 1))
done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/tmp/varnholt-xvfb-$display.log 2>&1 &
xvfbPid=$!
cleanup() {
    kill "${openboxPid:-}" "$xvfbPid" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X$display" ] && break
    sleep 0.1
done
export DISPLAY=":$display"
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start on $DISPLAY"; exit 1; }
openbox >/tmp/varnholt-openbox-$display.log 2>&1 &
openboxPid=$!
sleep 1

status=0
ctest --test-dir build --output-on-failure -j "$jobs" || status=1
ctest --test-dir build-asan --output-on-failure -j "$jobs" || status=1
exit $status
