#!/usr/bin/env bash
# Installs what is missing, builds Varnholt World in build/ (the release
# preset), generates its textures and starts it in the folder that holds
# them. The tests build in folders of their own (tools/test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
installBuildDependencies nocheck
cmake --preset release
cmake --build --preset release -j "$(nproc)"
cd build/textures
exec ../varnholt-world "$@"
