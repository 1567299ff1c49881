#!/usr/bin/env bash
# Installs what is missing, builds Varnholt World in build/, generates its
# textures and starts it in the folder that holds them. The tests build in
# folders of their own (tools/test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
installMissing $buildPackages
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVARNHOLT_TESTS=OFF
cmake --build build -j "$(nproc)"
cd build/textures
exec ../varnholt-world "$@"
