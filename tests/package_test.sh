#!/usr/bin/env bash
# The Debian package and the install, as a distribution and a user meet them.
#
#   package_test.sh MODE SOURCE BUILD
#
# SOURCE is the repository's folder, BUILD the build folder; the packages
# are made in BUILD/debian-package, where they stay after the run.
#
# build         Two builds at once with dpkg-buildpackage, nocheck (the suite
#               is the one running): the source package and both binaries
#               from one copy of the tree (one/), the binaries again from a
#               second copy at another path (two/).
# lintian       lintian --pedantic -I on one/'s .changes prints nothing.
# reproducible  The two builds' .debs are the same bytes.
# contents      Both .debs: their fields, files, copyright file, changelog,
#               icons; desktop-file-validate and appstreamcli on them.
# install       cmake --install under another prefix: the generic install
#               (no Debian files), and the launcher without a display: --help,
#               --version, and the private folder of texture links it runs
#               the program in (a stand-in program reports it).
# window        Both .debs installed by dpkg into a scratch root, never on
#               the machine: the autopkgtest (debian/tests/launcher) on it,
#               then the launcher with a user folder holding only a doc.raw
#               of one colour: the squares show it under the installed sky;
#               then removed, leaving nothing.
#
# Prints one "ok ..." or "not ok ..." line per check; exits 1 on any failure.
set -u
if [ $# -ne 3 ]; then
    echo "usage: package_test.sh build|lintian|reproducible|contents|install|window SOURCE BUILD" >&2
    exit 2
fi
mode=$1 source=$2 build=$3

packages=$build/debian-package
textures="doc.raw ground.raw posX.raw posY.raw posZ.raw negX.raw negY.raw negZ.raw"
iconSizes="16 32 48 64 128 256"
version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
work=$(mktemp -d)
pids=
mounts=
cleanUp() {
    [ -z "$pids" ] || kill $pids 2>/dev/null
    local mount
    for mount in $mounts; do
        umount "$mount" && rmdir "$mount"
    done
    rm -rf "$work"
}
trap cleanUp EXIT
# Ended by ctest or a terminal, it still cleans up (its mounts above all).
trap 'exit 143' TERM
trap 'exit 130' INT
. "$(dirname "$0")/../tools/script-helpers.sh"
finish() {
    [ "$failures" -eq 0 ]
    exit
}
# The two packages as one/ builds them.
debOf() { echo "$packages/$1/$2_${version}_$3.deb"; }
mainDeb=$(debOf one varnholt-world "$arch")
dataDeb=$(debOf one varnholt-world-data all)

# copyTree TO: the files of SOURCE a clone would have, with the changes not
# yet committed; everything but the build folders when it is no checkout.
copyTree() {
    mkdir -p "$1"
    if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        (cd "$source" && git ls-files -z --cached --others --exclude-standard |
            while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
            tar --null -T - -cf -) | tar -xf - -C "$1"
    else
        (cd "$source" && tar --exclude='./build*' --exclude='./obj-*' --exclude=./.git -cf - .) |
            tar -xf - -C "$1"
    fi
}

case $mode in
# --- build: the fixture that the other modes but install require
build)
    rm -rf "$packages"
    copyTree "$packages/one/varnholt-world" || exit 1
    copyTree "$packages/two/elsewhere/varnholt-world" || exit 1
    export DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" DEB_BUILD_PROFILES=nocheck
    # A build without its tests opens no window: it keeps off the tests' display.
    (cd "$packages/one/varnholt-world" && exec env -u DISPLAY nice dpkg-buildpackage -us -uc) \
        >"$packages/one.log" 2>&1 &
    one=$!
    (cd "$packages/two/elsewhere/varnholt-world" && exec env -u DISPLAY nice dpkg-buildpackage -us -uc -b) \
        >"$packages/two.log" 2>&1 &
    two=$!
    pids="$one $two"
    wait "$one"
    oneStatus=$?
    wait "$two"
    twoStatus=$?
    pids=
    check "dpkg-buildpackage -us -uc builds the source and the binary packages" \
        test "$oneStatus" -eq 0 -a -f "$packages/one/varnholt-world_${version}_${arch}.changes"
    [ "$oneStatus" -eq 0 ] || tail -n 40 "$packages/one.log"
    check "dpkg-buildpackage -us -uc -b builds them again in a second copy" \
        test "$twoStatus" -eq 0 -a -f "$packages/two/elsewhere/varnholt-world_${version}_${arch}.changes"
    [ "$twoStatus" -eq 0 ] || tail -n 40 "$packages/two.log"
    # Only what the builds made stays.
    rm -rf "$packages/one/varnholt-world" "$packages/two/elsewhere/varnholt-world"
    ls -l "$packages/one"
    finish
    ;;

# --- lintian: every tag it can print is one the package should not earn,
# or a judgement overridden in debian/ with its reason
lintian)
    changes="$packages/one/varnholt-world_${version}_${arch}.changes"
    # lintian leaves files of its own in its temporary folder: ours, removed.
    mkdir -p "$work/lintian-tmp"
    TMPDIR="$work/lintian-tmp" lintian --pedantic -I --tag-display-limit 0 "$changes" \
        >"$work/lintian.log" 2>"$work/lintian.err"
    status=$?
    sed 's/^/  lintian: /' "$work/lintian.log" "$work/lintian.err"
    check "lintian runs on the .changes (status $status)" test "$status" -eq 0
    check "lintian --pedantic -I prints no tag" test ! -s "$work/lintian.log"
    for file in varnholt-world_${version}.dsc $(basename "$mainDeb") $(basename "$dataDeb"); do
        check "the .changes lists $file" grep -q " $file\$" "$changes"
    done
    finish
    ;;

# --- reproducible: SOURCE_DATE_EPOCH comes from debian/changelog, so two
# builds of one tree, at two paths, give the same bytes
reproducible)
    for deb in "varnholt-world_${version}_$arch" "varnholt-world-data_${version}_all" \
        "varnholt-world-dbgsym_${version}_$arch"; do
        one=$(sha256sum <"$packages/one/$deb.deb" | cut -d' ' -f1)
        two=$(sha256sum <"$packages/two/elsewhere/$deb.deb" | cut -d' ' -f1)
        echo "  $deb.deb: $(stat -c %s "$packages/one/$deb.deb") bytes, sha256 $one and $two"
        check "$deb.deb is the same from both builds" test -n "$one" -a "$one" = "$two"
    done
    finish
    ;;

# --- contents
contents)
    root="$work/root"
    for deb in "$mainDeb" "$dataDeb"; do
        mkdir -p "$root/$(basename "$deb")"
        dpkg-deb -x "$deb" "$root/$(basename "$deb")"
        dpkg-deb -c "$deb" | awk '{ print substr($1, 1, 1) " " substr($1, 4, 1) " " $NF }' \
            >"$work/$(basename "$deb").files"
    done
    # has DEB KIND PATH: the package holds a file (-), an executable file (x)
    # or a link (l) at /PATH, or a document (z) there or gzipped beside it, as
    # debhelper compresses a document once it passes 4 KiB.
    has() {
        local files="$work/$(basename "$1").files"
        case $2 in
        -) grep -qx -- "- . ./$3" "$files" ;;
        x) grep -qx -- "- x ./$3" "$files" ;;
        l) grep -q -- "^l . ./$3\$" "$files" ;;
        z) grep -qx -e "- . ./$3" -e "- . ./$3.gz" "$files" ;;
        esac
    }
    field() { dpkg-deb -f "$1" "$2"; }

    mainFiles=(
        "x usr/games/varnholt-world"
        "x usr/libexec/varnholt-world/varnholt-world"
        "- usr/share/applications/varnholt-world.desktop"
        "- usr/share/man/man6/varnholt-world.6.gz"
        "- usr/share/icons/hicolor/scalable/apps/varnholt-world.svg"
        "- usr/share/doc/varnholt-world/copyright"
        "- usr/share/doc/varnholt-world/changelog.gz"
        "z usr/share/doc/varnholt-world/CHANGELOG.md"
    )
    for entry in "${mainFiles[@]}"; do
        check "varnholt-world holds /${entry#? }" has "$mainDeb" $entry
    done
    for size in $iconSizes; do
        check "varnholt-world holds the ${size}x${size} icon" \
            has "$mainDeb" - "usr/share/icons/hicolor/${size}x${size}/apps/varnholt-world.png"
    done
    check "varnholt-world holds no texture" bash -c '! grep -q "\.raw$" "$1"' _ "$work/$(basename "$mainDeb").files"
    for texture in $textures; do
        check "varnholt-world-data holds /usr/share/games/varnholt-world/$texture" \
            has "$dataDeb" - "usr/share/games/varnholt-world/$texture"
    done
    dataFiles=$(grep '^- ' "$work/$(basename "$dataDeb").files" | grep -cv '^- . ./usr/share/doc/')
    check "varnholt-world-data holds the eight textures and nothing else but its doc (got $dataFiles files)" \
        test "$dataFiles" -eq 8

    mainRoot="$root/$(basename "$mainDeb")"
    iconIs() {
        local size=$1 path="$mainRoot/usr/share/icons/hicolor/${1}x${1}/apps/varnholt-world.png"
        file -b "$path" | grep -q "^PNG image data, $size x $size," &&
            [ "$(stat -c %s "$path")" -lt $((size * size + 2000)) ]
    }
    for size in $iconSizes; do
        check "the ${size}x${size} icon is a compressed PNG of that size" iconIs "$size"
    done

    check "varnholt-world: Architecture $arch (got '$(field "$mainDeb" Architecture)')" \
        test "$(field "$mainDeb" Architecture)" = "$arch"
    check "varnholt-world-data: Architecture all (got '$(field "$dataDeb" Architecture)')" \
        test "$(field "$dataDeb" Architecture)" = all
    check "varnholt-world-data: Multi-Arch foreign (got '$(field "$dataDeb" Multi-Arch)')" \
        test "$(field "$dataDeb" Multi-Arch)" = foreign
    for deb in "$mainDeb" "$dataDeb"; do
        name=$(field "$deb" Package)
        check "$name: section games (got '$(field "$deb" Section)')" test "$(field "$deb" Section)" = games
        check "$name: the maintainer is the project (got '$(field "$deb" Maintainer)')" \
            grep -q '^The Varnholt World developers <[^@ ]*@[^@ ]*\.[^@ ]*>$' <<<"$(field "$deb" Maintainer)"
        copyright="$root/$(basename "$deb")/usr/share/doc/$name/copyright"
        check "$name: the copyright file is in the machine-readable format 1.0" \
            grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright"
        check "$name: the copyright file gives the Expat (MIT) licence to the project" \
            grep -qx 'License: Expat' "$copyright"
        check "$name:   ... held by The Varnholt World developers" \
            grep -q '^Copyright: [0-9]* The Varnholt World developers$' "$copyright"
        zcat "$root/$(basename "$deb")/usr/share/doc/$name/changelog.gz" >"$work/changelog" 2>/dev/null
        changelogVersion=$(dpkg-parsechangelog -l "$work/changelog" -S Version 2>/dev/null)
        check "$name: the changelog is Debian's, its latest entry $version (got '$changelogVersion')" \
            test "$changelogVersion" = "$version"
    done
    # One item of a Depends list, by name, with its version relation if any.
    depends=$(field "$mainDeb" Depends)
    dependsOn() {
        tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/ *$//' | grep -qx "$1"
    }
    check "varnholt-world depends on varnholt-world-data (= $version) (Depends: $depends)" \
        dependsOn "varnholt-world-data (= $version)"
    for library in libglut3.12 libglu1-mesa; do
        check "varnholt-world depends on $library" dependsOn "$library\( (.*)\)\?"
    done
    # GL itself comes as the legacy libGL or as the vendor-neutral libOpenGL,
    # whichever the program was linked with.
    dependsOnGl() { dependsOn 'libgl1\( (.*)\)\?' || dependsOn 'libopengl0\( (.*)\)\?'; }
    check "varnholt-world depends on GL: libgl1 or libopengl0" dependsOnGl
    check "varnholt-world suggests imagemagick (got '$(field "$mainDeb" Suggests)')" \
        test "$(field "$mainDeb" Suggests)" = imagemagick

    desktop="$mainRoot/usr/share/applications/varnholt-world.desktop"
    desktop-file-validate "$desktop" >"$work/desktop.log" 2>&1
    desktopStatus=$?
    sed 's/^/  desktop-file-validate: /' "$work/desktop.log"
    check "desktop-file-validate: no error and no warning" \
        test "$desktopStatus" -eq 0 -a "$(grep -ci 'error\|warning' "$work/desktop.log")" -eq 0
    check "desktop entry starts the launcher" grep -qx "Exec=varnholt-world" "$desktop"
    check "desktop entry names the icon" grep -qx "Icon=varnholt-world" "$desktop"
    metainfo=$(cd "$mainRoot/usr/share/metainfo" 2>/dev/null && ls *.metainfo.xml 2>/dev/null)
    check "varnholt-world holds one AppStream metadata file (${metainfo:-none})" \
        test "$(wc -w <<<"$metainfo")" -eq 1
    appstreamcli validate --no-net "$mainRoot/usr/share/metainfo/$metainfo" >"$work/appstream.log" 2>&1
    appstreamStatus=$?
    sed 's/^/  appstreamcli: /' "$work/appstream.log"
    check "appstreamcli validate: no error and no warning" test "$appstreamStatus" -eq 0
    appstreamcli validate-tree --no-net "$mainRoot" >"$work/appstream-tree.log" 2>&1
    appstreamTreeStatus=$?
    sed 's/^/  appstreamcli validate-tree: /' "$work/appstream-tree.log"
    check "appstreamcli validate-tree: the metadata's file, desktop entry and icon agree" \
        test "$appstreamTreeStatus" -eq 0

    # The source package: a tree with the build folders a developer and a
    # package build leave at its top, and further down files whose names
    # only begin like theirs, gives every file but the build folders' own.
    tree="$work/source/varnholt-world"
    copyTree "$tree"
    # dpkg-source leaves out the version control's own files (.gitignore).
    (cd "$tree" && find . -type f ! -name '.git*' | sed 's|^\./||' | sort) >"$work/source.expected"
    for folder in build build-test build-asan build-clang "obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)"; do
        mkdir -p "$tree/$folder/sub" && touch "$tree/$folder/CMakeCache.txt" "$tree/$folder/sub/x.o"
    done
    for kept in docs/build-notes.md tools/builder/build.sh; do
        mkdir -p "$tree/$(dirname "$kept")" && touch "$tree/$kept" && echo "$kept" >>"$work/source.expected"
    done
    sort -o "$work/source.expected" "$work/source.expected"
    (cd "$work/source" && dpkg-source -b varnholt-world >"$work/source.log" 2>&1)
    tarball="$work/source/varnholt-world_$version.tar.xz"
    check "dpkg-source -b builds the source package" test -f "$tarball"
    tar -tf "$tarball" 2>/dev/null | grep -v '/$' | sed 's|^[^/]*/||' | sort >"$work/source.got"
    diff "$work/source.expected" "$work/source.got" | sed 's/^/  source package: /'
    check "the source package holds every file of the tree but the build folders at its top" \
        cmp -s "$work/source.expected" "$work/source.got"
    finish
    ;;

# --- install
install)
    prefix="$work/prefix"
    cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1
    check "cmake --install into a temporary prefix" test $? -eq 0
    launcher="$prefix/games/varnholt-world"
    installedData="$prefix/share/games/varnholt-world"
    doc="$prefix/share/doc/varnholt-world"
    check "installed launcher is executable" test -x "$launcher"
    for file in LICENSE CHANGELOG.md; do
        check "the doc folder holds $file as it stands" cmp -s "$source/$file" "$doc/$file"
    done
    check "the doc folder holds nothing else: the Debian package brings its copyright and changelog" \
        test "$(ls "$doc" | wc -l)" -eq 2
    check "the manual page is installed" test -f "$prefix/share/man/man6/varnholt-world.6"

    home="$work/home"
    mkdir -p "$home"
    helpText=$(env -u DISPLAY HOME="$home" "$launcher" --help 2>&1)
    check "launcher --help exits 0 without a display" test $? -eq 0
    helpSays() { grep -qF -- "$1" <<<"$helpText"; }
    check "--help gives the usage" helpSays "Usage: varnholt-world"
    check "--help gives the controls" helpSays "Esc"
    check "--help names the installed texture folder" helpSays "$(readlink -f "$installedData")"
    check "--help names the user's texture folder" helpSays "$home/.local/share/varnholt-world"
    check "--help names the manual page" helpSays "varnholt-world(6)"
    versionText=$(env -u DISPLAY "$launcher" --version 2>&1)
    check "launcher --version exits 0 without a display" test $? -eq 0
    check "--version prints 'varnholt-world $version' (got '$versionText')" \
        test "$versionText" = "varnholt-world $version"

    # A stand-in for the program: its folder, where each texture there
    # leads, and its arguments, one a line; it ends with STAND_IN_STATUS, or
    # killed by STAND_IN_SIGNAL.
    program="$prefix/libexec/varnholt-world/varnholt-world"
    check "the program is installed where the launcher looks" test -x "$program" -a -f "$program"
    cat >"$program" <<EOF
#!/bin/sh
pwd -P
for texture in $textures; do
    [ -L "\$texture" ] && echo "\$texture \$(readlink -f "\$texture")"
done
for argument in "\$@"; do echo "\$argument"; done
[ -z "\${STAND_IN_SIGNAL:-}" ] || kill -s "\$STAND_IN_SIGNAL" \$\$
exit \${STAND_IN_STATUS:-0}
EOF
    chmod +x "$program"
    runtime="$work/runtime" temporary="$work/tmp"
    mkdir -m 700 "$runtime"
    mkdir "$temporary"
    user="$home/.local/share/varnholt-world"

    # runsWith PARENT USER-TEXTURES VARIABLE=VALUE...: with those variables
    # the launcher runs the program in a new folder under PARENT whose links
    # lead to the user's folder for USER-TEXTURES (a list) and to the
    # installed folder for the rest, passes the arguments on and exits with
    # the program's status, the folder gone by then.
    runsWith() {
        local parent=$1 own=$2
        shift 2
        local output status expected texture setting wanted=0 quiet=true
        for setting in "$@"; do
            case $setting in
            STAND_IN_STATUS=*) wanted=${setting#*=} ;;
            # The shell itself reports a program killed by a signal.
            STAND_IN_SIGNAL=*) wanted=$((128 + $(kill -l "${setting#*=}"))) quiet=false ;;
            esac
        done
        output=$(cd / && env -u XDG_DATA_HOME -u XDG_RUNTIME_DIR HOME="$home" TMPDIR="$temporary" \
            "$@" "$launcher" "one" "two words" "" 2>"$work/launcher.err")
        status=$?
        expected=$(
            for texture in $textures; do
                case " $own " in
                *" $texture "*) echo "$texture $(readlink -f "$user/$texture")" ;;
                *) echo "$texture $(readlink -f "$installedData/$texture")" ;;
                esac
            done
            printf '%s\n%s\n' "one" "two words"
        )
        local folder=${output%%$'\n'*}
        local ok=true
        case $folder in
        "$(readlink -f "$parent")"/varnholt-world.????????) ;;
        *) echo "  ran in $folder, not a new folder under $parent"; ok=false ;;
        esac
        [ "${output#*$'\n'}" = "$expected" ] || { echo "  got: ${output#*$'\n'}"; ok=false; }
        [ "$status" -eq "$wanted" ] || { echo "  exit status $status"; ok=false; }
        [ -z "$(ls -A "$parent")" ] || { echo "  left in $parent: $(ls -A "$parent")"; ok=false; }
        ! $quiet || [ ! -s "$work/launcher.err" ] || {
            echo "  said: $(cat "$work/launcher.err")"
            ok=false
        }
        $ok
    }
    # fallsBackToTmp TMPDIR [VARIABLE=VALUE...]: with no runtime folder and
    # a TMPDIR that cannot hold the run folder, the launcher makes it in
    # /tmp, says so in one line, and removes it at the end, leaving nothing
    # in TMPDIR either.
    fallsBackToTmp() {
        local output folder ok=true temporaryFolder=$1 before=
        shift
        [ ! -d "$temporaryFolder" ] || before=$(ls -A "$temporaryFolder")
        output=$(cd / && env -u XDG_DATA_HOME -u XDG_RUNTIME_DIR HOME="$home" TMPDIR="$temporaryFolder" \
            "$@" "$launcher" 2>"$work/launcher.err") || { echo "  exit status $?"; ok=false; }
        folder=${output%%$'\n'*}
        case $folder in
        /tmp/varnholt-world.????????) ;;
        *) echo "  ran in $folder, not a new folder under /tmp"; ok=false ;;
        esac
        [ ! -e "$folder" ] || { echo "  $folder is left"; ok=false; }
        [ ! -d "$temporaryFolder" ] || [ "$(ls -A "$temporaryFolder")" = "$before" ] ||
            { echo "  left in $temporaryFolder: $(ls -A "$temporaryFolder")"; ok=false; }
        [ "$(cat "$work/launcher.err")" = \
            "varnholt-world: cannot make a folder in $temporaryFolder; using /tmp" ] ||
            { echo "  said: $(cat "$work/launcher.err")"; ok=false; }
        $ok
    }
    check "with no folder of the user's, every texture is the installed one, the arguments passed on" \
        runsWith "$runtime" "" XDG_RUNTIME_DIR="$runtime"
    mkdir -p "$user" "$user/ground.raw"
    touch "$user/doc.raw" "$user/posX.raw"
    ln -s "$work/nowhere" "$user/negY.raw"
    check "the user's doc.raw and posX.raw are taken, a folder and a broken link passed over" \
        runsWith "$runtime" "doc.raw posX.raw" XDG_RUNTIME_DIR="$runtime"
    mkdir -p "$work/xdg/varnholt-world"
    touch "$work/xdg/varnholt-world/negZ.raw"
    user="$work/xdg/varnholt-world"
    check "an absolute XDG_DATA_HOME names the user's folder" \
        runsWith "$runtime" "negZ.raw" XDG_RUNTIME_DIR="$runtime" XDG_DATA_HOME="$work/xdg"
    user="$home/.local/share/varnholt-world"
    check "a relative XDG_DATA_HOME is ignored" \
        runsWith "$runtime" "doc.raw posX.raw" XDG_RUNTIME_DIR="$runtime" XDG_DATA_HOME=xdg
    check "without XDG_RUNTIME_DIR the folder is made in TMPDIR" runsWith "$temporary" "doc.raw posX.raw"
    chmod 755 "$runtime"
    check "a runtime folder others may read is passed over for TMPDIR" \
        runsWith "$temporary" "doc.raw posX.raw" XDG_RUNTIME_DIR="$runtime"
    chmod 700 "$runtime"
    check "a relative XDG_RUNTIME_DIR is passed over for TMPDIR" \
        runsWith "$temporary" "doc.raw posX.raw" XDG_RUNTIME_DIR=runtime
    check "a TMPDIR that does not exist gives way to /tmp" fallsBackToTmp "$work/no-such-folder"
    touch "$work/a-file"
    check "a TMPDIR that is a file gives way to /tmp" fallsBackToTmp "$work/a-file"
    # A TMPDIR that takes the folder and then refuses its links: a tmpfs of
    # the test's own under the build tree, full to its last block (a link to
    # a long path needs a block, the folder itself none) or out of inodes
    # (one for the folder, none for a link). The user's folder lies down a
    # long path, so that every link is a long one.
    longUser="$work/$(printf 'a-long-folder-name-%s/' 1 2 3 4 5 6 7 8)"
    mkdir -p "$longUser/varnholt-world"
    for texture in $textures; do touch "$longUser/varnholt-world/$texture"; done
    # A run killed before its clean-up left its mounts: they go first.
    for stale in "$build"/launcher-tmpfs-*; do
        [ ! -d "$stale" ] || { umount "$stale" 2>/dev/null; rmdir "$stale"; }
    done
    for tmpfs in "full size=4k" "out-of-inodes nr_inodes=2"; do
        read -r how options <<<"$tmpfs"
        mount=$(mktemp -d "$build/launcher-tmpfs-$how.XXXXXX")
        if ! mountSaid=$(mount -t tmpfs -o "$options" tmpfs "$mount" 2>&1); then
            rmdir "$mount"
            echo "ok # skip a TMPDIR on a tmpfs $how: cannot mount one here ($mountSaid)"
            continue
        fi
        mounts="$mounts $mount"
        # Its one block taken by a file; the write stops at the end of the room.
        [ "$how" != full ] || head -c 8192 /dev/zero >"$mount/filler" 2>/dev/null
        check "a TMPDIR on a tmpfs $how, which takes the folder but not its links, gives way to /tmp" \
            fallsBackToTmp "$mount" XDG_DATA_HOME="$longUser"
    done
    check "the program's exit status is the launcher's, and the folder still goes" \
        runsWith "$runtime" "doc.raw posX.raw" XDG_RUNTIME_DIR="$runtime" STAND_IN_STATUS=3
    check "the program killed by a signal: its status passed on, the folder gone" \
        runsWith "$runtime" "doc.raw posX.raw" XDG_RUNTIME_DIR="$runtime" STAND_IN_SIGNAL=TERM
    rm -rf "$home/.local"

    mv "$installedData" "$work/data-away"
    (cd / && env -u XDG_DATA_HOME HOME="$home" "$launcher" >"$work/missing.out" 2>"$work/missing.err")
    status=$?
    check "with the data folder missing it exits non-zero (got $status)" test "$status" -ne 0
    check "with one line on standard error (got: $(cat "$work/missing.err"))" \
        test "$(wc -l <"$work/missing.err")" -eq 1 -a ! -s "$work/missing.out"
    check "that names the missing folder" grep -qF "$installedData" "$work/missing.err"
    mv "$work/data-away" "$installedData"
    finish
    ;;

# --- window
window)
    # dpkg installs into the scratch root with a database of its own there
    # (whose lock is no other's), without the libraries, which the machine
    # has. Without root, dpkg cannot give the files their owner: they are
    # unpacked instead, and the removal goes unchecked.
    root="$work/root"
    dpkgHere() { dpkg --root="$root" --log=/dev/null --force-depends "$@" >>"$work/dpkg.log" 2>&1; }
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
    : >"$root/var/lib/dpkg/status"
    if [ "$(id -u)" -eq 0 ]; then
        dpkgHere -i "$mainDeb" "$dataDeb"
        check "dpkg installs both packages into a scratch root (status $?)" \
            test -x "$root/usr/games/varnholt-world"
    else
        for deb in "$mainDeb" "$dataDeb"; do
            dpkg-deb -x "$deb" "$root"
        done
        check "both packages unpack into a scratch root" test -x "$root/usr/games/varnholt-world"
    fi

    PATH="$root/usr/games:$PATH" sh "$source/debian/tests/launcher" >"$work/autopkgtest.log" 2>&1
    status=$?
    sed 's/^/  debian\/tests\/launcher: /' "$work/autopkgtest.log"
    check "the autopkgtest debian/tests/launcher passes on the installed packages (status $status)" \
        test "$status" -eq 0

    # The user's page in one colour, nothing else of the user's.
    home="$work/home" runtime="$work/runtime"
    mkdir -p "$home/.local/share/varnholt-world"
    mkdir -m 700 "$runtime"
    perl -e 'print "\xff\x00\xff" x (512 * 512)' >"$home/.local/share/varnholt-world/doc.raw"
    (cd / && HOME=$home XDG_DATA_HOME= XDG_RUNTIME_DIR=$runtime exec "$root/usr/games/varnholt-world") \
        >"$work/program.log" 2>&1 &
    launcherPid=$!
    pids=$launcherPid
    window=$(timeout 30 xdotool search --sync --name '^Varnholt World$' 2>/dev/null | head -n 1)
    check "the launcher opens the window titled Varnholt World" test -n "$window"
    [ -n "$window" ] || { cat "$work/program.log"; finish; }
    # WM_CLASS is two strings, instance and class; a desktop matches the
    # entry's StartupWMClass against the class.
    windowClass=$(xprop -id "$window" -notype WM_CLASS |
        sed -n 's/^WM_CLASS = "[^"]*", "\([^"]*\)"$/\1/p')
    entryClass=$(sed -n 's/^StartupWMClass=//p' "$root/usr/share/applications/varnholt-world.desktop")
    check "the desktop entry's StartupWMClass '$entryClass' is the window's class '$windowClass'" \
        test -n "$windowClass" -a "$windowClass" = "$entryClass"
    programPid=$(xdotool getwindowpid "$window")
    runDir=$(readlink -f "/proc/$programPid/cwd")
    check "the program runs in a folder of the launcher's own under XDG_RUNTIME_DIR ($runDir)" \
        test "$(dirname "$runDir")" = "$(readlink -f "$runtime")"
    check "  ... whose doc.raw leads to the user's" \
        test "$(readlink "$runDir/doc.raw")" = "$home/.local/share/varnholt-world/doc.raw"
    check "  ... and whose posY.raw leads to the installed one" \
        test "$(readlink -f "$runDir/posY.raw")" = "$(readlink -f "$root/usr/share/games/varnholt-world/posY.raw")"

    eval "$(xdotool getdisplaygeometry --shell)"
    fullScreen() {
        local geometry
        geometry=$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)
        grep -qx "WIDTH=$WIDTH" <<<"$geometry" && grep -qx "HEIGHT=$HEIGHT" <<<"$geometry"
    }
    check "the window goes full screen" waitFor 20 fullScreen
    pointerAt() { [ "$(xdotool getmouselocation --shell | head -n 2 | tr '\n' ' ')" = "X=$1 Y=$2 " ]; }
    centreX=$((WIDTH / 2)) centreY=$((HEIGHT / 2))
    # The sky and ground textures on; then a look to the side with the right
    # button (0.2 degrees a pixel) from the first view's yaw 0 and pitch -30
    # to yaw 90 and pitch 0, which faces the squares: square 100 stands
    # straight ahead, below the horizon.
    xdotool windowactivate --sync "$window" >/dev/null 2>&1
    xdotool mousemove 40 40 key t mousedown 3
    waitFor 10 pointerAt "$centreX" "$centreY"
    xdotool mousemove "$((centreX + 450))" "$((centreY - 150))"
    check "the look turns the view and re-centres the pointer" waitFor 10 pointerAt "$centreX" "$centreY"
    xdotool mouseup 3
    waitFor 10 pointerAt 40 40

    squareX=$centreX squareY=$((HEIGHT * 588 / 768))
    shot="$packages/own-doc-texture.png"
    # shows: the centre of square 100 in the user's colour (lit, so not
    # exactly), and the sky's top band drawn with many colours, as only a
    # texture draws it.
    shows() {
        import -window root "$shot" 2>/dev/null || return 1
        pixel=$(convert "$shot" -crop "1x1+$squareX+$squareY" -depth 8 rgb:- | od -An -tu1 | xargs)
        skyColours=$(convert "$shot" -crop "${WIDTH}x$((HEIGHT / 4))+0+0" +repage -format %k info:)
        read -r red green blue <<<"$pixel"
        [ "${red:-0}" -gt 150 ] && [ "${green:-255}" -lt 60 ] && [ "${blue:-0}" -gt 150 ] &&
            [ "${skyColours:-0}" -gt 100 ]
    }
    check "the user's one-colour page shows on a square, under the installed textured sky (pixel $squareX,$squareY; see $shot)" \
        waitFor 10 shows
    echo "  pixel at the square: ${pixel:-none}; colours in the sky's top band: ${skyColours:-none}"

    xdotool windowactivate --sync "$window" >/dev/null 2>&1
    xdotool key Escape
    ended() { ! kill -0 "$launcherPid" 2>/dev/null; }
    check "Esc ends the program" waitFor 10 ended
    if ended; then
        wait "$launcherPid"
        status=$?
        pids=
        check "with status 0 (got $status)" test "$status" -eq 0
    fi
    check "the private run folder is gone" test ! -e "$runDir" -a -z "$(ls -A "$runtime")"

    if [ "$(id -u)" -eq 0 ]; then
        dpkgHere -r varnholt-world varnholt-world-data
        left=$(cd "$root" && find . -mindepth 1 -not -path './var' -not -path './var/lib' \
            -not -path './var/lib/dpkg' -not -path './var/lib/dpkg/*' | head -n 5 | xargs)
        check "removing both packages leaves nothing but dpkg's own records (left: ${left:-nothing})" \
            test -z "$left"
    else
        echo "ok # skip the removal, which needs root"
    fi
    [ "$failures" -eq 0 ] || sed 's/^/  dpkg: /' "$work/dpkg.log"
    finish
    ;;
esac
echo "unknown mode: $mode" >&2
exit 2
