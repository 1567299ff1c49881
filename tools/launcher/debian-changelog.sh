#!/bin/sh
# Writes the package's changelog in the Debian format, compressed, from the
# repository's CHANGELOG.md (Keep a Changelog): one entry for each released
# version, newest first, its sections as items and their lines beneath.
#
#   debian-changelog.sh CHANGELOG.md PACKAGE MAINTAINER OUTPUT.gz
set -eu
[ $# -eq 4 ] || { echo "usage: debian-changelog.sh CHANGELOG.md PACKAGE MAINTAINER OUTPUT.gz" >&2; exit 2; }
changelog=$1 package=$2 maintainer=$3 output=$4

# An entry's date as the Debian format has it: "Mon, 21 Dec 2026 00:00:00 +0000".
dates=$(sed -n 's/^## \[[^]]*\] - \([0-9-]*\).*/\1/p' "$changelog" | while read -r day; do
    printf '%s=%s\n' "$day" "$(LC_ALL=C date -u -R -d "$day")"
done)

awk -v package="$package" -v maintainer="$maintainer" -v dates="$dates" '
    BEGIN {
        n = split(dates, pairs, "\n")
        for (i = 1; i <= n; i++) {
            at = index(pairs[i], "=")
            rfc[substr(pairs[i], 1, at - 1)] = substr(pairs[i], at + 1)
        }
    }
    function close_entry() {
        if (open)
            printf "\n -- %s  %s\n", maintainer, day
        open = 0
    }
    /^## \[/ {
        close_entry()
        version = $0
        sub(/^## \[/, "", version)
        sub(/\].*/, "", version)
        if (version == "Unreleased")
            next
        day = $0
        sub(/.* - /, "", day)
        day = rfc[day]
        if (printed)
            print ""
        printf "%s (%s) unstable; urgency=medium\n\n", package, version
        open = printed = 1
        next
    }
    !open { next }
    /^### / { sub(/^### /, ""); printf "  * %s:\n", $0; next }
    /^- / { sub(/^- /, ""); printf "    - %s\n", $0; next }
    /^  +[^ ]/ { sub(/^ +/, ""); printf "      %s\n", $0; next }
    END { close_entry() }
' "$changelog" | gzip -9 -n >"$output"
