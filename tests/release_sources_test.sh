#!/usr/bin/env bash
# The release checks' chroots take their mirror from the machine's apt
# sources, wherever apt-config says they are. Each case is a fake apt
# configuration (one-line list, deb822 parts, or both) and the sources the
# chroots would get; the hosts are placeholders that resolve nowhere.
#
#   release_sources_test.sh SOURCE WORK
set -u
[ $# -eq 2 ] || { echo "usage: release_sources_test.sh SOURCE WORK" >&2; exit 2; }
script=$1/tools/release-checks.sh
work=$2/release-sources
. /etc/os-release
c=$VERSION_CODENAME
failures=0

# check FIXTURE EXPECTED [VAR=VALUE...]: the sources step on $work/FIXTURE
check() {
    local name=$1 expected=$2 got
    shift 2
    got=$(env -u MIRROR -u SUITE "$@" APT_CONFIG="$work/$name/apt.conf" bash "$script" "$work/out" sources 2>&1)
    if [ "$got" = "$expected" ]; then echo "ok $name${*:+ $*}"; else
        echo "not ok $name${*:+ $*}"
        diff <(echo "$expected") <(echo "$got") | sed 's/^/  /'
        failures=$((failures + 1))
    fi
}
# fixture NAME: an empty apt configuration of its own, files added by the case
fixture() {
    rm -rf "${work:?}/$1" && mkdir -p "$work/$1/etc/apt.conf.d" "$work/$1/etc/sources.list.d"
    echo "Dir::Etc \"$work/$1/etc/\";" >"$work/$1/apt.conf"
}

fixture deb822
cat >"$work/deb822/etc/sources.list.d/debian.sources" <<EOF
# The archive and its updates
Types: deb deb-src
URIs: http://mirror.invalid/debian/
Suites: $c $c-updates
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGP
 -----END PGP PUBLIC KEY BLOCK-----

Types: deb
URIs: http://security.invalid/debian-security
Suites: $c-security
Components: main
EOF
standard="deb http://mirror.invalid/debian $c main
deb http://mirror.invalid/debian $c-updates main
deb http://security.invalid/debian-security $c-security main"
check deb822 "$standard"
check deb822 "deb http://other.invalid/debian $c main
deb http://other.invalid/debian $c-updates main
deb http://security.invalid/debian-security $c-security main" MIRROR=http://other.invalid/debian
check deb822 "deb http://mirror.invalid/debian next main
deb http://mirror.invalid/debian next-updates main
deb http://security.invalid/debian-security next-security main" SUITE=next

# One-line lists: options in brackets, source lines and comments skipped,
# the archive found by its suite's name after a third-party entry.
fixture one-line
cat >"$work/one-line/etc/sources.list" <<EOF
deb-src http://sources.invalid/debian $c main
# deb http://commented.invalid/debian $c main
deb [arch=amd64 signed-by=/usr/share/keyrings/x.gpg] http://thirdparty.invalid/apt stable main
deb [ signed-by=/usr/share/keyrings/debian-archive-keyring.gpg ] http://mirror.invalid/debian $c main contrib
deb http://security.invalid/debian-security $c-security main
EOF
check one-line "$standard"

# A stanza turned off, and a deb822 entry beside a one-line list.
fixture disabled
cat >"$work/disabled/etc/sources.list.d/off.sources" <<EOF
Types: deb
URIs: http://off.invalid/debian
Suites: $c
Enabled: no
EOF
cat >"$work/disabled/etc/sources.list.d/on.sources" <<EOF
Types: deb
URIs: http://mirror.invalid/debian
Suites: $c $c-updates
EOF
echo "deb http://security.invalid/debian-security $c-security main" >"$work/disabled/etc/sources.list"
check disabled "$standard"

# No security archive: none is made up.
fixture no-security
echo "deb http://mirror.invalid/debian $c main" >"$work/no-security/etc/sources.list"
check no-security "deb http://mirror.invalid/debian $c main
deb http://mirror.invalid/debian $c-updates main"

# Nothing to go by: the script says so and stops, unless told the mirror.
fixture empty
check empty "release-checks.sh: the machine's apt sources name no mirror for $c; set MIRROR"
check empty "deb http://mirror.invalid/debian $c main
deb http://mirror.invalid/debian $c-updates main" MIRROR=http://mirror.invalid/debian

rm -rf "${work:?}"
[ "$failures" -eq 0 ]
