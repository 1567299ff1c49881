#!/usr/bin/env bash
# Instructions per frame, counted by callgrind: deterministic where wall
# time is not, so two builds compare on a busy machine. llvmpipe rasterises
# on the calling thread (LP_NUM_THREADS=0), so the count holds every pixel.
#
#   bash bench/callgrind.sh [BUILD] [WIDTHxHEIGHT...]
#
# BUILD is a CMake build folder holding bench/varnholt-bench and textures/
# (default build). Each size runs on a private Xvfb of that size, where the
# window takes the whole screen (default 1024x768 3840x2160). Prints, per
# size, each case's instructions per frame and its multiple of the clear and
# swap, then the instructions from start to the first swap with an empty
# shader cache (MESA_SHADER_CACHE_DISABLE=true) at the first size.
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
shift $(($# > 0 ? 1 : 0))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1024x768 3840x2160)
bench=$build/bench/varnholt-bench
[ -x "$bench" ] || { echo "callgrind.sh: no $bench; build the target varnholt-bench" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs the benchmark with ARGS under valgrind on a private Xvfb of SIZE,
# callgrind's files in $work/$2.
under_callgrind() {
    local size=$1 name=$2 instr=$3
    shift 3
    mkdir -p "$work/$name"
    (cd "$build/textures" &&
        LP_NUM_THREADS=0 xvfb-run -a -s "-screen 0 ${size}x24" \
            valgrind --tool=callgrind --instr-atstart="$instr" \
            --callgrind-out-file="$work/$name/out.%p" "$bench" "$@") \
        >"$work/$name/log" 2>&1 || { cat "$work/$name/log" >&2; exit 1; }
}

# Each dump: its description ("case / N frames") and its total.
totals() {
    # In the order they were dumped: out.PID.1, out.PID.2, ...
    local n=1 f
    while f=$(compgen -G "$1/out.*.$n"); do
        n=$((n + 1))
        awk '/^desc: Trigger: Client Request: / { sub(/^desc: Trigger: Client Request: /, ""); d = $0 }
             /^(summary|totals):/ { t = $2 }
             END { if (d != "") print d "\t" t }' "$f"
    done
}

for size in "${sizes[@]}"; do
    under_callgrind "$size" "frames-$size" no --only callgrind
    echo "## $size: instructions per frame (M)"
    echo
    echo "| case | M per frame | × clear and swap |"
    echo "|---|---|---|"
    totals "$work/frames-$size" | awk -F'\t' '
        { split($1, p, " / "); n = p[2] + 0; if (n == 0) next
          per[p[1]] = $2 / n / 1e6; order[++count] = p[1] }
        END { base = per["clear and swap"]
              for (k = 1; k <= count; ++k)
                  printf "| %s | %.2f | %.1f× |\n", order[k], per[order[k]], (base > 0 ? per[order[k]] / base : 0) }'
    echo
done

first=${sizes[0]}
MESA_SHADER_CACHE_DISABLE=true under_callgrind "$first" first-swap yes --first-swap
echo "## $first: from start to the first swap, empty shader cache"
echo
totals "$work/first-swap" | awk -F'\t' '$1 == "to the first swap" { printf "%.0f M instructions\n", $2 / 1e6 }'
