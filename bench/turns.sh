#!/usr/bin/env bash
# Two builds' benchmarks in turns, so that a machine shared with other work
# loads both alike: each round runs every section once per build, each
# section a process of its own, the order of the builds swapped every round;
# then prints, per case, the median of the rounds and their range.
#
#   bash bench/turns.sh BEFORE_BUILD AFTER_BUILD [ROUNDS] [SECTION...]
#
# A build is a CMake build folder holding bench/varnholt-bench and textures/
# (build, build-test, ...). The default sections are those the batched pass's
# growth shows in: floor frames picks corner index allocations. A build whose
# benchmark lacks a section (main's before the index had no index section)
# gives no rows for it; to compare like with like, build main with this
# bench/bench.cpp, which builds on either object list. Needs an X display,
# as the benchmark does.
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: turns.sh BEFORE_BUILD AFTER_BUILD [ROUNDS] [SECTION...]" >&2
    exit 2
fi
builds=("$(cd "$1" && pwd)" "$(cd "$2" && pwd)")
rounds=${3:-4}
shift $(($# < 3 ? $# : 3))
sections=("$@")
[ ${#sections[@]} -gt 0 ] || sections=(floor frames picks corner index allocations)

results=$(mktemp)
trap 'rm -f "$results"' EXIT
names=(before after)
for ((round = 1; round <= rounds; round++)); do
    order=(0 1)
    ((round % 2 == 0)) && order=(1 0)
    for section in "${sections[@]}"; do
        for which in "${order[@]}"; do
            # Case names may hold a comma ("100 dragged, calls"): the last
            # four fields are the figures.
            (cd "${builds[$which]}/textures" &&
                ../bench/varnholt-bench --csv --only "$section" | tail -n +2) |
                sed "s/^/${names[$which]};/" >>"$results" ||
                true  # a build without the section gives no rows for it
        done
    done
    echo "round $round of $rounds done at $(date +%T), load $(cut -d' ' -f1 /proc/loadavg)" >&2
done

echo "| case | objects | before: median (range) | after: median (range) |"
echo "|---|---|---|---|"
awk -F';' '{
    n = split($2, f, ",")
    fast = f[n - 1]; objects = f[n - 3]
    name = f[1]; for (i = 2; i <= n - 4; ++i) name = name "," f[i]
    if (fast == "") next
    key = name SUBSEP objects
    if (!(key in seen)) { seen[key] = 1; order[++count] = key }
    values[$1, key] = values[$1, key] " " fast
}
function summary(list,    v, n, i, j, t) {
    n = split(list, v, " ")
    if (n == 0) return "-"
    for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (v[j] + 0 < v[i] + 0) { t = v[i]; v[i] = v[j]; v[j] = t }
    return sprintf("%s (%s to %s)", n % 2 ? v[(n + 1) / 2] : sprintf("%.3f", (v[n / 2] + v[n / 2 + 1]) / 2), v[1], v[n])
}
END {
    for (k = 1; k <= count; ++k) {
        split(order[k], p, SUBSEP)
        printf "| %s | %s | %s | %s |\n", p[1], p[2], summary(values["before", order[k]]), summary(values["after", order[k]])
    }
}' "$results"
