#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the plain tree
# (build-test) and the sanitizer tree (build-asan), and runs ctest in both
# under a private Xvfb display with openbox as window manager
# (tools/x-session.sh). Arguments go to both ctest runs, so
# `bash tools/test.sh -L model` runs a subset. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
installMissing $buildPackages $testPackages $desktopPackages

jobs=$(nproc)
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNHOLT_TESTS=ON
cmake --build build-test -j "$jobs"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNHOLT_SANITIZE=ON -DVARNHOLT_TESTS=ON
cmake --build build-asan -j "$jobs"

# One display for both runs, never the desktop's: the end-to-end tests take
# over the screen, the pointer and the keyboard.
xSession=$(mktemp -d /tmp/varnholt-x-XXXXXX)
trap 'bash tools/x-session.sh stop "$xSession"' EXIT
DISPLAY=$(bash tools/x-session.sh start "$xSession" --private)
export DISPLAY

status=0
ctest --test-dir build-test --output-on-failure -j "$jobs" "$@" || status=1
ctest --test-dir build-asan --output-on-failure -j "$jobs" "$@" || status=1
exit $status
