#!/usr/bin/env bash
# The build program of every configure preset is one the install helpers
# install: each preset names its generator (else the one who configures,
# through CMAKE_GENERATOR, would choose it), and the generator's program is
# in tools/packages.sh's build tools, which tools/start.sh and tools/test.sh
# install. cmake alone does not bring one where apt installs no
# recommendations. Needs no build and no display.
set -u
cd "$(dirname "$0")/.."
. tools/script-helpers.sh
. tools/packages.sh

# The package that brings a generator's build program.
packageOf() {
    case $1 in
    "Unix Makefiles") echo make ;;
    Ninja | "Ninja Multi-Config") echo ninja-build ;;
    esac
}

presets=$(grep -c '"binaryDir"' CMakePresets.json)
generators=$(sed -n 's/^ *"generator": *"\([^"]*\)".*/\1/p' CMakePresets.json)
check "every configure preset names its generator ($presets presets, $(grep -c . <<<"$generators") generators)" \
    test "$(grep -c . <<<"$generators")" -eq "$presets"
while IFS= read -r generator; do
    package=$(packageOf "$generator")
    check "the generator \"$generator\" has its build program from a known package (${package:-none})" \
        test -n "$package"
    check "  ... and the install helpers install $package" \
        grep -qw -- "$package" <<<"$buildTools"
done < <(sort -u <<<"$generators")
[ "$failures" -eq 0 ]
