#!/usr/bin/env bash
# The Debian package holds the launcher, the program, its eight textures, the
# desktop entry and the icon, under the right name with the GL libraries as
# dependencies; and a plain install under another prefix gives a launcher
# whose computed folders hold the program and the textures.
#
# package_test.sh BUILD CPACK CMAKE BINDIR PROGRAMDIR DATADIR DATAROOTDIR
# (the last four as the install lays them out, relative to the prefix).
# Prints one "ok ..." or "not ok ..." line per check; exits 1 on any failure.
set -u
if [ $# -ne 7 ]; then
    echo "usage: package_test.sh BUILD CPACK CMAKE BINDIR PROGRAMDIR DATADIR DATAROOTDIR" >&2
    exit 2
fi
build=$1 cpack=$2 cmake=$3 binDir=$4 programDir=$5 dataDir=$6 dataRoot=$7

textures="doc.raw ground.raw posX.raw posY.raw posZ.raw negX.raw negY.raw negZ.raw"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

check() {
    local description=$1
    shift
    if "$@"; then
        echo "ok $description"
    else
        echo "not ok $description"
        failures=$((failures + 1))
    fi
}

# --- The package

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1
cpackStatus=$?
deb=$(ls "$work"/package/varnholt-world_*.deb 2>/dev/null | head -n 1)
check "cpack -G DEB builds varnholt-world_*.deb" test "$cpackStatus" -eq 0 -a -n "$deb"
if [ "$cpackStatus" -ne 0 ] || [ -z "$deb" ]; then
    cat "$work/cpack.log"
    exit 1
fi

dpkg-deb -c "$deb" >"$work/contents"
# A file entry: the mode, owner, size, date, time and "./path".
hasFile() {
    awk -v path="./usr/$1" '$NF == path && substr($1, 1, 1) == "-" { found = 1 } END { exit !found }' \
        "$work/contents"
}
hasProgram() {
    awk -v path="./usr/$1" '$NF == path && $1 == "-rwxr-xr-x" { found = 1 } END { exit !found }' \
        "$work/contents"
}
check "package: launcher /usr/$binDir/varnholt-world, executable" hasProgram "$binDir/varnholt-world"
check "package: program /usr/$programDir/varnholt-world, executable" \
    hasProgram "$programDir/varnholt-world"
for texture in $textures; do
    check "package: texture /usr/$dataDir/$texture" hasFile "$dataDir/$texture"
done
check "package: desktop entry" hasFile "$dataRoot/applications/varnholt-world.desktop"
check "package: scalable icon" hasFile "$dataRoot/icons/hicolor/scalable/apps/varnholt-world.svg"
for size in 64 256; do
    check "package: ${size}px icon" hasFile "$dataRoot/icons/hicolor/${size}x${size}/apps/varnholt-world.png"
done

package=$(dpkg-deb -f "$deb" Package)
check "package name is varnholt-world (got '$package')" test "$package" = varnholt-world
depends=$(dpkg-deb -f "$deb" Depends)
dependsOn() {
    echo "$depends" | tr ',|' '\n\n' | sed 's/^ *//; s/ .*//' | grep -qx "$1"
}
for library in libglut3.12 libglu1-mesa; do
    check "package depends on $library (Depends: $depends)" dependsOn "$library"
done
# GL itself comes as the legacy libGL or as the vendor-neutral libOpenGL,
# whichever the program was linked with.
dependsOnGl() {
    dependsOn libgl1 || dependsOn libopengl0
}
check "package depends on GL: libgl1 or libopengl0 (Depends: $depends)" dependsOnGl

# --- A test install under another prefix

prefix="$work/prefix"
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1
check "cmake --install into a temporary prefix" test $? -eq 0
launcher="$prefix/$binDir/varnholt-world"
check "installed launcher is executable" test -x "$launcher"

# The folders the launcher computes from its own place, read from its lines
# dataDir="$here/..." and program="$here/...".
here=$(dirname "$launcher")
launcherPath() {
    local relative
    relative=$(sed -n "s|^$1=\"\\\$here/\\(.*\\)\"\$|\\1|p" "$launcher" 2>/dev/null)
    [ -n "$relative" ] && echo "$here/$relative"
}
launcherData=$(launcherPath dataDir)
launcherProgram=$(launcherPath program)
check "launcher's program path holds an executable (${launcherProgram:-not found})" \
    test -n "$launcherProgram" -a -x "$launcherProgram" -a -f "$launcherProgram"
allTextures() {
    [ -n "$launcherData" ] || return 1
    for texture in $textures; do
        [ -s "$launcherData/$texture" ] || { echo "  missing $launcherData/$texture"; return 1; }
    done
}
check "launcher's data folder holds the eight textures (${launcherData:-not found})" allTextures

desktop="$prefix/$dataRoot/applications/varnholt-world.desktop"
check "desktop entry starts the launcher" grep -qx "Exec=varnholt-world" "$desktop"
check "desktop entry names the icon" grep -qx "Icon=varnholt-world" "$desktop"

[ "$failures" -eq 0 ]
