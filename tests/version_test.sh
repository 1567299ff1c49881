#!/usr/bin/env bash
# The version is given once, in CMake's project(VERSION); every other place
# that states it agrees: the Debian changelog's latest entry, the newest
# release in CHANGELOG.md, the manual page's footer and the AppStream
# metadata's latest release (see RELEASING.md).
#
#   version_test.sh SOURCE
set -u
[ $# -eq 1 ] || { echo "usage: version_test.sh SOURCE" >&2; exit 2; }
source=$1
failures=0

version=$(sed -n 's/^project([A-Za-z]* VERSION \([0-9.]*\) .*/\1/p' "$source/CMakeLists.txt")
echo "  project(VERSION) in CMakeLists.txt: ${version:-none}"
[ -n "$version" ] || { echo "not ok CMakeLists.txt gives project(... VERSION x.y.z ...)"; exit 1; }

agrees() {
    local where=$1 found=$2
    if [ "$found" = "$version" ]; then
        echo "ok $where: $found"
    else
        echo "not ok $where: '$found', not $version"
        failures=$((failures + 1))
    fi
}
agrees "debian/changelog, latest entry" \
    "$(sed -n '1s/^varnholt-world (\([^)]*\)).*/\1/p' "$source/debian/changelog")"
agrees "CHANGELOG.md, newest release" \
    "$(sed -n 's/^## \[\([0-9][^]]*\)\].*/\1/p' "$source/CHANGELOG.md" | head -n 1)"
agrees "the manual page's footer" \
    "$(sed -n 's/^\.TH .*"Varnholt World \([^"]*\)".*/\1/p' "$source/tools/launcher/varnholt-world.6")"
agrees "the AppStream metadata, latest release" \
    "$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$source/tools/launcher/varnholt-world.metainfo.xml" |
        head -n 1)"
[ "$failures" -eq 0 ]
