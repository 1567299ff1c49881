#!/usr/bin/env bash
# The checks a release runs beyond tools/test.sh, each in a clean system made
# for it and thrown away after, so the machine's own packages and dpkg
# database are never touched. Run as root (mmdebstrap, chroot, binfmt_misc),
# from anywhere; what they make goes under OUT, outside the repository.
# The host tools each step needs (mmdebstrap, qemu-user-static, autopkgtest,
# piuparts, reprotest) are named when missing, not installed.
#
#   release-checks.sh OUT source            the source package, from a fresh
#                                           clone of HEAD (what is committed)
#   release-checks.sh OUT build ARCH...     dpkg-buildpackage with the tests in
#                                           a clean chroot per architecture:
#                                           i386 natively under setarch, any
#                                           other under qemu-user emulation
#   release-checks.sh OUT autopkgtest       autopkgtest's own runner on the
#                                           amd64 packages, in a clean chroot,
#                                           as root, its default
#   release-checks.sh OUT reprotest         reprotest with its default
#                                           variations on the source package
#   release-checks.sh OUT piuparts          install, purge and upgrade in a
#                                           clean chroot
#   release-checks.sh OUT sources           the apt sources the chroots use
#   release-checks.sh OUT all               all of these, for amd64, i386,
#                                           arm64, s390x, armhf and ppc64el
#
# The suite and the mirror are the machine's own: the suite from
# /etc/os-release, the mirror and the security archive from its apt sources
# (one-line lists and deb822 files, where apt-config says they are). SUITE
# and MIRROR override them. Each step ends in one line, "ok ..." or
# "not ok ...", and the script exits non-zero if any step failed. The texture digests of every build are
# printed and compared: the data package is built once for all, so every
# architecture must make the same bytes.
set -uo pipefail
repository=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || {
    sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
    exit 2
}
out=$(mkdir -p "$1" && cd "$1" && pwd) || exit 2
shift
. /etc/os-release
. "$repository/tools/packages.sh"

# aptSources: "URI SUITE" for every suite of every enabled binary entry of
# the machine's apt sources, one-line and deb822 alike, found where apt
# itself looks (so APT_CONFIG points it elsewhere).
aptSources() {
    local list="" parts="" file
    eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d 2>/dev/null)"
    for file in "$list" "${parts%/}"/*.list; do
        [ -f "$file" ] || continue
        # deb [options] URI SUITE COMPONENT...; the options may hold spaces
        sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$file" |
            awk '$1 == "deb" && NF >= 3 { print $2, $3 }'
    done
    for file in "${parts%/}"/*.sources; do
        [ -f "$file" ] || continue
        awk '
            function flush(  i, m, n, u, uris, suites) {
                if (types ~ /(^| )deb( |$)/ && tolower(enabled) != "no") {
                    n = split(uri, uris, " "); m = split(suite, suites, " ")
                    for (u = 1; u <= n; u++) for (i = 1; i <= m; i++) print uris[u], suites[i]
                }
                types = uri = suite = enabled = ""; field = ""
            }
            /^#/ { next }
            /^[ \t]*$/ { flush(); next }
            /^[ \t]/ { if (field == "uris") uri = uri " " $0; else if (field == "suites") suite = suite " " $0; next }
            {
                field = tolower(substr($0, 1, index($0, ":") - 1))
                value = substr($0, index($0, ":") + 1)
                if (field == "types") types = value
                else if (field == "uris") uri = value
                else if (field == "suites") suite = value
                else if (field == "enabled") { enabled = value; gsub(/[ \t]/, "", enabled) }
            }
            END { flush() }
        ' "$file" | tr -s ' \t' '  '
    done
}

# The mirror of the machine's own suite, and its security archive: an entry
# for the suite by name, else the first for a release (no "-updates" or
# "/updates"). The security archive is the one whose suite ends in
# "-security" (or the old "/updates" on its own host).
machineMirror() {
    local entries
    entries=$(aptSources | sed 's/^ *//; s:/* \([^ ]*\)$: \1:')
    { echo "$entries" | awk -v s="$VERSION_CODENAME" '$2 == s { print $1 }'
      echo "$entries" | awk '$2 !~ /[-\/]/ { print $1 }'; } | sed -n '/./{p;q}'
}
machineSecurity() {
    aptSources | sed 's/^ *//; s:/* \([^ ]*\)$: \1:' |
        awk '$2 ~ /-security$/ || $2 ~ /\/updates$/ { print $1; exit }'
}

suite=${SUITE:-$VERSION_CODENAME}
mirror=${MIRROR:-$(machineMirror)}
security=$(machineSecurity)
if [ -z "$suite" ]; then
    echo "release-checks.sh: /etc/os-release names no release (VERSION_CODENAME); set SUITE" >&2
    exit 2
fi
if [ -z "$mirror" ]; then
    echo "release-checks.sh: the machine's apt sources name no mirror for $VERSION_CODENAME; set MIRROR" >&2
    exit 2
fi
sources="deb $mirror $suite main
deb $mirror $suite-updates main"
[ -n "$security" ] && sources="$sources
deb $security $suite-security main"
failures=0
report() { # report STATUS WHAT
    if [ "$1" -eq 0 ]; then echo "ok $2"; else
        echo "not ok $2"
        failures=$((failures + 1))
    fi
}
need() { # need PACKAGE...: the host tools the checks run, named if missing;
    # the machine's own packages are the administrator's to change
    local missing
    missing=$(missingPackages "$@")
    [ -z "$missing" ] && return 0
    report 1 "the host tools are installed (apt-get install -y$missing)"
    return 1
}

version=$(dpkg-parsechangelog -l "$repository/debian/changelog" -S Version)
dsc=$out/source/varnholt-world_$version.dsc

# --- the source package, from a clone: only what is committed goes in
sourcePackage() {
    need dpkg-dev git || return
    rm -rf "$out/source" && mkdir -p "$out/source"
    git clone -q "$repository" "$out/source/varnholt-world" &&
        (cd "$out/source" && dpkg-source -b varnholt-world >source.log 2>&1)
    report $? "the source package builds from a fresh clone ($dsc)"
    rm -rf "$out/source/varnholt-world"
}

# --- build ARCH: the binary packages and their tests in a clean chroot, as
# an unprivileged user, as a build daemon does
build() {
    local arch=$1 personality=""
    need mmdebstrap arch-test || return
    [ "$arch" = i386 ] && personality="setarch linux32"
    if [ "$arch" != "$(dpkg --print-architecture)" ] && [ "$arch" != i386 ]; then
        need qemu-user-static binfmt-support || return
        [ -e /proc/sys/fs/binfmt_misc/register ] ||
            mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
        update-binfmts --enable >/dev/null 2>&1
    fi
    if ! arch-test "$arch" >/dev/null 2>&1; then
        report 1 "$arch: this machine cannot run $arch programs ($(arch-test "$arch" 2>&1 | tail -n 1))"
        return
    fi
    local result=$out/build-$arch
    # The suite's time limits are set for a processor's own speed. Under
    # emulation, many times slower, the programs that take longest (the sky
    # faces, the batch comparison, the fuzz streams) run out of time, so they
    # run once more after the build without a limit, with their own verdicts;
    # the fuzz streams there with two seeds, each some ten minutes emulated.
    local untimed=() untimedFiles="" include=passwd,ca-certificates
    if [ "$arch" != "$(dpkg --print-architecture)" ] && [ "$arch" != i386 ]; then
        untimed=(--customize-hook='chroot "$1" runuser -u builder -- env -u DISPLAY sh -c "cd /build/source/tree/obj-*/tests && { ./texgen_test && xvfb-run -a -s \"-screen 0 1024x768x24\" sh -c \"openbox & sleep 2; if ./batch_test; then exec env VARNHOLT_FUZZ_SEEDS=2 ./fuzz_test; else env VARNHOLT_FUZZ_SEEDS=2 ./fuzz_test; false; fi\"; } > /build/untimed.log 2>&1; echo \$? > /build/untimed-status"')
        untimedFiles="/build/untimed.log /build/untimed-status"
        include=$include,xauth # for xvfb-run
    fi
    rm -rf "$result" && mkdir -p "$result"
    # The tests start an X server of their own when DISPLAY is unset.
    mkdir -p "$out/tmp"
    TMPDIR=$out/tmp $personality mmdebstrap --variant=buildd --architectures="$arch" --include="$include" \
        --customize-hook='mkdir -p "$1/build"' \
        --customize-hook="copy-in $out/source /build" \
        --customize-hook='chroot "$1" useradd -m builder' \
        --customize-hook='chroot "$1" sh -c "cd /build/source && dpkg-source -x *.dsc tree >/dev/null"' \
        --customize-hook='chroot "$1" sh -c "cd /build/source/tree && DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -q ."' \
        --customize-hook='chroot "$1" chown -R builder /build' \
        --customize-hook='chroot "$1" runuser -u builder -- env -u DISPLAY DEB_BUILD_OPTIONS=parallel=6 sh -c "cd /build/source/tree && dpkg-buildpackage -us -uc -b" > "$1/build/build.log" 2>&1; echo $? > "$1/build/status"' \
        "${untimed[@]}" \
        --customize-hook='rm -rf "$1/build/source/tree"' \
        --customize-hook="copy-out /build/build.log /build/status $untimedFiles $result" \
        --customize-hook="sync-out /build/source $result/packages" \
        "$suite" /dev/null "$sources" >"$result/mmdebstrap.log" 2>&1
    local status
    status=$(cat "$result/status" 2>/dev/null || echo 1)
    grep -E '^[0-9]+% tests passed|tests failed out of' "$result/build.log" | tail -n 1
    report "$status" "$arch: dpkg-buildpackage with its tests in a clean chroot (log: $result/build.log)"
    if [ -n "$untimedFiles" ]; then
        grep -E 'pixels \(|^\[  FAILED' "$result/untimed.log" | grep -v ': 0 pixels' | sed 's/^/  /'
        report "$(cat "$result/untimed-status" 2>/dev/null || echo 1)" \
            "$arch: the texture digests, the batch comparison and the fuzz streams, without time limits (log: $result/untimed.log)"
    fi
    local data
    data=$(ls "$result"/packages/varnholt-world-data_*_all.deb 2>/dev/null | head -n 1)
    if [ -n "$data" ]; then
        rm -rf "$result/data" && dpkg-deb -x "$data" "$result/data"
        (cd "$result/data/usr/share/games/varnholt-world" && sha256sum -- *.raw) \
            >"$result/textures.sha256"
    fi
}

# The texture digests of every architecture built, against each other.
compareTextures() {
    local first="" list
    for list in "$out"/build-*/textures.sha256; do
        [ -s "$list" ] || continue
        echo "  $(basename "$(dirname "$list")"): $(sha256sum <"$list" | cut -c1-16) (digest of its digests)"
        if [ -z "$first" ]; then first=$list; else
            cmp -s "$first" "$list"
            report $? "the textures of $(basename "$(dirname "$list")") are those of $(basename "$(dirname "$first")")"
        fi
    done
}

# --- autopkgtest's own runner, as root, in a clean amd64 chroot
runAutopkgtest() {
    need autopkgtest mmdebstrap || return
    local arch debs root=$out/autopkgtest-root mount status
    arch=$(dpkg --print-architecture)
    ls "$out"/build-"$arch"/packages/*.deb >/dev/null 2>&1 || build "$arch"
    debs=$(ls "$out"/build-"$arch"/packages/*.deb | grep -v -- -dbgsym_)
    # A plain chroot: the unshare runner would need subordinate ids for root
    # in /etc/subuid, which is the machine's own.
    rm -rf "$root"
    mmdebstrap --variant=apt "$suite" "$root" "$sources" >"$out/autopkgtest-mmdebstrap.log" 2>&1
    for mount in proc sys dev dev/pts; do mount --bind "/$mount" "$root/$mount"; done
    # The tests come from the source package, what they test from the build.
    rm -rf "$out/autopkgtest"
    autopkgtest -U --output-dir "$out/autopkgtest" "$dsc" $debs -- chroot "$root" \
        >"$out/autopkgtest.log" 2>&1
    status=$?
    for mount in dev/pts dev sys proc; do umount "$root/$mount"; done
    grep -E '^launcher +(PASS|FAIL|SKIP)' "$out/autopkgtest.log"
    report "$status" "autopkgtest -- chroot on the $arch packages, as root (log: $out/autopkgtest.log)"
    rm -rf "$root"
}

# --- reprotest's default variations, on the machine itself (it builds as
# the source's build dependencies are installed here). The number of
# processors still varies, from the build's own six parallel jobs up: on a
# single one (reprotest's floor unless told), six tests at once would starve
# the program that the desktop matrix measures at a core's share.
runReprotest() {
    need reprotest disorderfs faketime || return
    # reprotest builds on this machine, so the build dependencies must be
    # installed here (tools/test.sh installs them).
    if ! (cd "$repository" && dpkg-checkbuilddeps); then
        report 1 "reprotest: the build dependencies are installed here (apt-get build-dep $repository)"
        return
    fi
    rm -rf "$out/reprotest" && mkdir -p "$out/reprotest"
    (cd "$out/reprotest" && dpkg-source -x "$dsc" tree >/dev/null &&
        DEB_BUILD_OPTIONS=parallel=6 reprotest --min-cpus=6 --store-dir "$out/reprotest/store" \
            tree -- null) >"$out/reprotest.log" 2>&1
    local status=$?
    tail -n 5 "$out/reprotest.log"
    report "$status" "reprotest with its default variations: no difference (log: $out/reprotest.log)"
}

# --- piuparts: install, purge, upgrade
runPiuparts() {
    need piuparts mmdebstrap || return
    local arch changes tarball=$out/piuparts-$suite.tar.gz
    arch=$(dpkg --print-architecture)
    changes=$(ls "$out"/build-"$arch"/packages/*.changes 2>/dev/null | head -n 1)
    mmdebstrap --variant=minbase "$suite" "$tarball" "$sources" >"$out/piuparts-mmdebstrap.log" 2>&1
    piuparts -b "$tarball" -m "$mirror" -d "$suite" "$changes" >"$out/piuparts.log" 2>&1
    report $? "piuparts install and purge (log: $out/piuparts.log)"
    rm -f "$tarball"
}

# All of it in one function, read whole before it runs: a script edited
# while a long step runs would otherwise go on from the old place in the new
# text.
main() {
    step=$1
    shift
    case $step in
    source) sourcePackage ;;
    sources) echo "$sources" ;;
    build)
        [ -f "$dsc" ] || sourcePackage
        for arch in "$@"; do build "$arch"; done
        compareTextures
        ;;
    autopkgtest)
        [ -f "$dsc" ] || sourcePackage
        runAutopkgtest
        ;;
    reprotest)
        [ -f "$dsc" ] || sourcePackage
        runReprotest
        ;;
    piuparts) runPiuparts ;;
    all)
        sourcePackage
        for arch in amd64 i386 arm64 s390x armhf ppc64el; do build "$arch"; done
        compareTextures
        runAutopkgtest
        runPiuparts
        runReprotest
        ;;
    *)
        echo "release-checks.sh: unknown step $step" >&2
        exit 2
        ;;
    esac
    [ "$failures" -eq 0 ]
}
main "$@"; exit
