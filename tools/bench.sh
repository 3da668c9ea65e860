#!/bin/sh
# Builds the optimised preset (release), runs every benchmark and ends with two lines per figure of
# bench/ratios.txt: "ratio NAME VALUE LIMIT", VALUE being the benchmark's time per operation divided
# by its baseline's in this same run (lower is better) and LIMIT the figure to reach, then
# "spread NAME LOW HIGH PAIRS": the lowest and highest ratio of one repetition of the benchmark to
# the same repetition of its baseline (of the same arguments), over PAIRS such pairs. Arguments go
# to every benchmark program (--benchmark_filter=..., --benchmark_repetitions=N, ...).
# Exit status: 0 when every figure reaches its limit, 1 when one misses it, 2 when a benchmark
# program fails or a figure has no runs to compare. JOBS sets the build's jobs (one per CPU).
set -eu
cd "$(dirname "$0")/.."
# "tools/bench.sh real [OPTIONS]": the figures of the board's real kernel (tools/bench-real.sh).
[ "${1:-}" != real ] || { shift; exec tools/bench-real.sh "$@"; }
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
tools/install-deps.sh host
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"

runs=$(mktemp -d)
trap 'rm -rf "$runs"' EXIT
status=0
n=0
while read -r program; do
    [ -n "$program" ] || continue
    n=$((n + 1))
    echo "== $(basename "$program")"
    "$program" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
        --benchmark_out="$runs/$n.json" --benchmark_out_format=json "$@" || status=2
done <build/release/bench/benchmarks.txt

# Every run of every benchmark as "NAME NANOSECONDS", from Google Benchmark's JSON output (one
# member a line; a run's object ends with its closing brace). Aggregates and failed runs are left out.
for json in "$runs"/*.json; do
    [ -e "$json" ] && cat "$json"
done | awk '
    function value(line) {
        sub(/^[^:]*: */, "", line)
        sub(/,$/, "", line)
        gsub(/"/, "", line)
        return line
    }
    /^ *\{/ { name = ""; type = ""; time = ""; unit = ""; failed = 0 }
    /^ *"name": / { name = value($0) }
    /^ *"run_type": / { type = value($0) }
    /^ *"real_time": / { time = value($0) }
    /^ *"time_unit": / { unit = value($0) }
    /^ *"error_occurred": true/ { failed = 1 }
    /^ *\},?$/ {
        if (name != "" && type == "iteration" && !failed && time != "") {
            scale = unit == "s" ? 1e9 : unit == "ms" ? 1e6 : unit == "us" ? 1e3 : 1
            printf "%s %.6g\n", name, time * scale
        }
        name = ""
    }' >"$runs/times"

awk -v status="$status" '
    NR == FNR { names[++runs] = $1; ns[runs] = $2; next }
    /^[ \t]*(#|$)/ { next }
    # The fastest run of a benchmark: its own name, or its name without the arguments.
    function fastest(bench,    i, best) {
        best = -1
        for (i = 1; i <= runs; i++)
            if (names[i] == bench || index(names[i], bench "/") == 1)
                if (best < 0 || ns[i] < best)
                    best = ns[i]
        return best
    }
    # The ratios of the nth run of a benchmark to the nth run of its baseline (of the same
    # arguments where a name stands for several), lowest and highest.
    function spread(bench, base,    i, key, suffix, count, b, l, lo, hi, r, pairs) {
        split("", count)
        split("", b)
        split("", l)
        for (i = 1; i <= runs; i++) {
            if (names[i] == bench || index(names[i], bench "/") == 1) {
                suffix = substr(names[i], length(bench) + 1)
                b[suffix SUBSEP (++count["b" suffix])] = ns[i]
            }
            if (names[i] == base || index(names[i], base "/") == 1) {
                suffix = substr(names[i], length(base) + 1)
                l[suffix SUBSEP (++count["l" suffix])] = ns[i]
            }
        }
        lo = -1
        pairs = 0
        for (key in b) {
            if (!(key in l) || l[key] <= 0)
                continue
            r = b[key] / l[key]
            pairs++
            if (lo < 0 || r < lo)
                lo = r
            if (lo < 0 || r > hi)
                hi = r
        }
        if (lo < 0)
            return ""
        return sprintf("%.2f %.2f %d", lo, hi, pairs)
    }
    {
        figure = fastest($2)
        baseline = fastest($3)
        if (figure < 0 || baseline <= 0) {
            printf "bench: no runs of %s to compare\n", figure < 0 ? $2 : $3 > "/dev/stderr"
            printf "ratio %s missing %s\n", $1, $4
            status = 2
            next
        }
        ratio = figure / baseline
        printf "ratio %s %.2f %s\n", $1, ratio, $4
        if ((range = spread($2, $3)) != "")
            printf "spread %s %s\n", $1, range
        if (ratio > $4 + 0 && status == 0)
            status = 1
    }
    END { exit status }' "$runs/times" bench/ratios.txt
