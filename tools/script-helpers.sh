# Shell helpers that the set-up, session and test scripts share. Sourced.

# waitFor SECONDS COMMAND...: polls every 0.1 s until COMMAND succeeds;
# fails once SECONDS have passed without it.
waitFor() {
    local tries=$(($1 * 10))
    shift
    for _ in $(seq "$tries"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# check DESCRIPTION COMMAND...: runs COMMAND and prints "ok DESCRIPTION" or
# "not ok DESCRIPTION"; the failures are counted in $failures.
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
