#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the plain tree
# (build-test, the tests preset), the sanitizer tree (build-asan, the asan
# preset) and the program with its model tests by clang (build-clang, the
# clang preset), and runs ctest in all three under a private Xvfb display
# with openbox as window manager (tools/x-session.sh). Arguments go to every
# ctest run, so `bash tools/test.sh -L model` runs a subset (the clang tree
# runs only model tests). Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
installBuildDependencies
installMissing $testPackages $desktopPackages

jobs=$(nproc)
cmake --preset tests
cmake --build --preset tests -j "$jobs"
cmake --preset asan
cmake --build --preset asan -j "$jobs"
cmake --preset clang
cmake --build --preset clang -j "$jobs"

# One display for every run, never the desktop's: the end-to-end tests take
# over the screen, the pointer and the keyboard.
xSession=$(mktemp -d /tmp/varnholt-x-XXXXXX)
trap 'bash tools/x-session.sh stop "$xSession"' EXIT
DISPLAY=$(bash tools/x-session.sh start "$xSession" --private)
export DISPLAY

status=0
ctest --preset tests -j "$jobs" "$@" || status=1
ctest --preset asan -j "$jobs" "$@" || status=1
ctest --preset clang -j "$jobs" "$@" || status=1
exit $status
