#!/usr/bin/env bash
# The Debian package and the install, as a distribution and a user meet them.
#
# package_test.sh contents BUILD CPACK CMAKE BINDIR PROGRAMDIR DATADIR DATAROOTDIR MANDIR DOCDIR
#   The DEB: its name, fields, dependencies and files, the icon's sizes, the
#   changelog and copyright file; lintian, desktop-file-validate and
#   appstreamcli validate with no error or warning, and lintian with no
#   hardening tag. A test install under another prefix: the launcher's
#   --help and --version without a display, the folder it runs the program
#   in, the arguments it passes on, and its one line when the data folder is
#   missing (a stand-in program reports its folder and arguments).
# package_test.sh window BUILD ...
#   Under the X display: the installed launcher starts the real program,
#   whose window's class is the one the desktop entry names, and Esc ends it
#   with status 0.
#
# BINDIR ... DOCDIR are the install's folders, relative to the prefix.
# Prints one "ok ..." or "not ok ..." line per check; exits 1 on any failure.
set -u
if [ $# -ne 10 ]; then
    echo "usage: package_test.sh contents|window BUILD CPACK CMAKE BINDIR PROGRAMDIR DATADIR DATAROOTDIR MANDIR DOCDIR" >&2
    exit 2
fi
mode=$1 build=$2 cpack=$3 cmake=$4 binDir=$5 programDir=$6 dataDir=$7 dataRoot=$8 manDir=$9 docDir=${10}

textures="doc.raw ground.raw posX.raw posY.raw posZ.raw negX.raw negY.raw negZ.raw"
iconSizes="16 32 48 64 128 256"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
work=$(mktemp -d)
programPid=
cleanUp() {
    [ -n "$programPid" ] && kill "$programPid" 2>/dev/null
    rm -rf "$work"
}
trap cleanUp EXIT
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
finish() {
    [ "$failures" -eq 0 ]
    exit
}

# A test install under a prefix of its own.
prefix="$work/prefix"
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1
check "cmake --install into a temporary prefix" test $? -eq 0
launcher="$prefix/$binDir/varnholt-world"
check "installed launcher is executable" test -x "$launcher"
installedData="$prefix/$dataDir"
home="$work/home"
mkdir -p "$home"

if [ "$mode" = window ]; then
    desktop="$prefix/$dataRoot/applications/varnholt-world.desktop"
    (cd / && HOME=$home XDG_DATA_HOME= exec "$launcher") >"$work/program.log" 2>&1 &
    programPid=$!
    window=$(timeout 30 xdotool search --sync --pid "$programPid" --name '^Varnholt World$' 2>/dev/null |
        head -n 1)
    check "the installed launcher opens the window titled Varnholt World" test -n "$window"
    [ -n "$window" ] || { cat "$work/program.log"; finish; }
    check "the program runs in the installed data folder" \
        test "$(readlink -f "/proc/$programPid/cwd")" = "$(readlink -f "$installedData")"

    # WM_CLASS is two strings, instance and class; a desktop matches the
    # entry's StartupWMClass against the class.
    windowClass=$(xprop -id "$window" -notype WM_CLASS |
        sed -n 's/^WM_CLASS = "[^"]*", "\([^"]*\)"$/\1/p')
    entryClass=$(sed -n 's/^StartupWMClass=//p' "$desktop")
    check "the desktop entry's StartupWMClass '$entryClass' is the window's class '$windowClass'" \
        test -n "$windowClass" -a "$windowClass" = "$entryClass"

    # To the focused window, not --window: the press ends the program and
    # takes the window with it, and xdotool, finding the window gone, would
    # never send the release, leaving Esc held (and auto-repeating) for every
    # program started on this display after it.
    xdotool windowactivate --sync "$window" >/dev/null 2>&1
    xdotool key Escape >/dev/null 2>&1
    ended() { ! kill -0 "$programPid" 2>/dev/null; }
    for _ in $(seq 100); do
        ended && break
        sleep 0.1
    done
    check "Esc ends the program" ended
    if ended; then
        wait "$programPid"
        status=$?
        programPid=
        check "with status 0 (got $status)" test "$status" -eq 0
    fi
    finish
fi

[ "$mode" = contents ] || { echo "unknown mode: $mode" >&2; exit 2; }

# --- The launcher, without a display

helpText=$(env -u DISPLAY "$launcher" --help 2>&1)
check "launcher --help exits 0 without a display" test $? -eq 0
helpSays() { grep -qF -- "$1" <<<"$helpText"; }
check "--help gives the usage" helpSays "Usage: varnholt-world"
check "--help gives the controls" helpSays "Esc"
check "--help names the installed texture folder" helpSays "$(readlink -f "$installedData")"
check "--help names the user's texture folder" helpSays ".local/share/varnholt-world"
check "--help names the manual page" helpSays "varnholt-world(6)"
versionText=$(env -u DISPLAY "$launcher" --version 2>&1)
check "launcher --version exits 0 without a display" test $? -eq 0
check "--version prints 'varnholt-world $version' (got '$versionText')" \
    test "$versionText" = "varnholt-world $version"

# A stand-in for the program: its folder and its arguments, one a line.
program="$prefix/$programDir/varnholt-world"
check "the program is installed where the launcher looks" test -x "$program" -a -f "$program"
cat >"$program" <<'EOF'
#!/bin/sh
pwd -P
for argument in "$@"; do echo "$argument"; done
EOF
chmod +x "$program"

# runIn EXPECTED-FOLDER VARIABLE=VALUE...: the launcher, with those
# variables, runs the program there with the arguments unchanged.
runIn() {
    local expected=$1
    shift
    local output
    output=$(cd / && env -u XDG_DATA_HOME HOME="$home" "$@" "$launcher" "one" "two words" "")
    [ "$output" = "$(printf '%s\n%s\n%s\n' "$(readlink -f "$expected")" "one" "two words")" ] && return 0
    echo "  got: $output"
    return 1
}
check "with no texture folder of the user's, it runs in the installed data folder, the arguments passed on" \
    runIn "$installedData"
mkdir -p "$home/.local/share/varnholt-world"
check "a user's folder without doc.raw is passed over" runIn "$installedData"
touch "$home/.local/share/varnholt-world/doc.raw"
check "it runs in ~/.local/share/varnholt-world when that holds doc.raw" \
    runIn "$home/.local/share/varnholt-world"
mkdir -p "$work/xdg/varnholt-world"
touch "$work/xdg/varnholt-world/doc.raw"
check "it runs in \$XDG_DATA_HOME/varnholt-world when that holds doc.raw" \
    runIn "$work/xdg/varnholt-world" XDG_DATA_HOME="$work/xdg"
check "a relative XDG_DATA_HOME is ignored" \
    runIn "$home/.local/share/varnholt-world" XDG_DATA_HOME=xdg
rm -rf "$home/.local"

mv "$installedData" "$work/data-away"
(cd / && env -u XDG_DATA_HOME HOME="$home" "$launcher" >"$work/missing.out" 2>"$work/missing.err")
status=$?
check "with the data folder missing it exits non-zero (got $status)" test "$status" -ne 0
check "with one line on standard error (got: $(cat "$work/missing.err"))" \
    test "$(wc -l <"$work/missing.err")" -eq 1 -a ! -s "$work/missing.out"
check "that names the missing folder" grep -qF "$installedData" "$work/missing.err"
mv "$work/data-away" "$installedData"

# --- The package

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1
cpackStatus=$?
deb=$(ls "$work"/package/varnholt-world_*.deb 2>/dev/null | head -n 1)
check "cpack -G DEB builds varnholt-world_*.deb" test "$cpackStatus" -eq 0 -a -n "$deb"
if [ "$cpackStatus" -ne 0 ] || [ -z "$deb" ]; then
    cat "$work/cpack.log"
    finish
fi
root="$work/root"
dpkg-deb -x "$deb" "$root"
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
metainfo=$(cd "$root/usr/$dataRoot/metainfo" 2>/dev/null && ls *.metainfo.xml 2>/dev/null)
check "package: AppStream metadata (${metainfo:-none})" \
    test "$(wc -w <<<"$metainfo")" -eq 1 -a -f "$root/usr/$dataRoot/metainfo/$metainfo"
check "package: manual page" hasFile "$manDir/man6/varnholt-world.6.gz"
check "package: copyright file" hasFile "$docDir/copyright"
check "package: changelog" hasFile "$docDir/changelog.gz"
check "package: scalable icon" hasFile "$dataRoot/icons/hicolor/scalable/apps/varnholt-world.svg"
# A PNG of that size, compressed: an uncompressed 256 px icon is 262 kB.
iconIs() {
    local size=$1 path="$root/usr/$dataRoot/icons/hicolor/${1}x${1}/apps/varnholt-world.png"
    file -b "$path" | grep -q "^PNG image data, $size x $size," &&
        [ "$(stat -c %s "$path")" -lt $((size * size + 2000)) ]
}
for size in $iconSizes; do
    check "package: ${size}x${size} icon, a compressed PNG of that size" iconIs "$size"
done

field() { dpkg-deb -f "$deb" "$1"; }
check "package name is varnholt-world (got '$(field Package)')" test "$(field Package)" = varnholt-world
check "section games (got '$(field Section)')" test "$(field Section)" = games
check "the maintainer is the project (got '$(field Maintainer)')" \
    grep -q '^The Varnholt World developers <[^@ ]*@[^@ ]*\.[^@ ]*>$' <<<"$(field Maintainer)"
depends=$(field Depends)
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

copyright="$root/usr/$docDir/copyright"
check "the copyright file is in the machine-readable format 1.0" \
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright"
check "the copyright file gives the MIT (Expat) licence to the project" \
    grep -qx 'License: Expat' "$copyright"
check "  ... held by The Varnholt World developers" \
    grep -q '^Copyright: [0-9]* The Varnholt World developers$' "$copyright"
zcat "$root/usr/$docDir/changelog.gz" >"$work/changelog" 2>/dev/null
changelogVersion=$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>/dev/null)
check "the changelog's latest entry is this version (got '$changelogVersion')" \
    test "$changelogVersion" = "$version"

# The distribution's checks: lintian at the default level fails on errors
# and warnings; its hardening tags are only informational, so they are
# looked for at that level.
lintian --display-info --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1
lintianStatus=$?
sed 's/^/  lintian: /' "$work/lintian.log"
check "lintian runs (status $lintianStatus)" test "$lintianStatus" -eq 0 -o "$lintianStatus" -eq 2
check "lintian: no error and no warning" bash -c '! grep -q "^[EW]: " "$1"' _ "$work/lintian.log"
check "lintian: no hardening tag" bash -c '! grep -q " hardening-" "$1"' _ "$work/lintian.log"

desktop="$root/usr/$dataRoot/applications/varnholt-world.desktop"
desktop-file-validate "$desktop" >"$work/desktop.log" 2>&1
desktopStatus=$?
sed 's/^/  desktop-file-validate: /' "$work/desktop.log"
check "desktop-file-validate: no error and no warning" \
    test "$desktopStatus" -eq 0 -a "$(grep -ci 'error\|warning' "$work/desktop.log")" -eq 0
check "desktop entry starts the launcher" grep -qx "Exec=varnholt-world" "$desktop"
check "desktop entry names the icon" grep -qx "Icon=varnholt-world" "$desktop"

appstreamcli validate --no-net "$root/usr/$dataRoot/metainfo/$metainfo" \
    >"$work/appstream.log" 2>&1
appstreamStatus=$?
sed 's/^/  appstreamcli: /' "$work/appstream.log"
check "appstreamcli validate: no error and no warning" test "$appstreamStatus" -eq 0
appstreamcli validate-tree --no-net "$root" >"$work/appstream-tree.log" 2>&1
appstreamTreeStatus=$?
sed 's/^/  appstreamcli validate-tree: /' "$work/appstream-tree.log"
check "appstreamcli validate-tree: the metadata's file, desktop entry and icon agree" \
    test "$appstreamTreeStatus" -eq 0

finish
