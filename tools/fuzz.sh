#!/bin/sh
# Runs the fuzzers on more seeds than the tests do:
#   tools/fuzz.sh [driver|console|modules|all] [FIRST-LAST] [JOBS]
# (default: the driver's, 1-2000, JOBS jobs from the environment, else one per CPU up to 8).
#   driver   the driver's system-call fuzzer; for each seed that breaks an invariant it prints the
#            seed, what broke and the shortest script that still breaks it (tolm_fuzz --print SEED
#            gives the whole script of a seed)
#   console  mutated scenario scripts through the console
#   modules  corrupted module files through modinfo and insmod
# The console's and the modules' fuzzers print "finding: seed N INPUT: WHAT" for each finding and
# keep it under build/host/fuzz-long/; once it is fixed, its "N INPUT" line goes into
# fuzz/seeds/console.txt or fuzz/seeds/modules.txt, so that the tests run it from then on.
set -eu
cd "$(dirname "$0")/.."
which=driver
case "${1:-}" in
driver | console | modules | all)
    which=$1
    shift
    ;;
esac
range=${1:-1-2000}
jobs=${2:-${JOBS:-}}
[ -n "$jobs" ] || { jobs=$(nproc 2>/dev/null || echo 2); [ "$jobs" -le 8 ] || jobs=8; }
first=${range%-*}
last=${range#*-}
count=$((last - first + 1))
tools/install-deps.sh host
cmake --preset host >/dev/null
cmake --build --preset host -j "$jobs" --target tolm_fuzz fuzz_console fuzz_modules tolmsh
status=0

driver() {
    per=$(((count + jobs - 1) / jobs))
    out=$(mktemp -d)
    i=0
    while [ $((first + i * per)) -le "$last" ]; do
        a=$((first + i * per))
        b=$((a + per - 1))
        [ "$b" -le "$last" ] || b=$last
        build/host/fuzz/tolm_fuzz --tolmsh build/host/tools/tolmsh/tolmsh --seeds "$a-$b" \
            >"$out/$i" 2>&1 &
        i=$((i + 1))
    done
    wait || status=1
    cat "$out"/* | grep -v ' seeds, [0-9]* findings$' || true
    findings=$(cat "$out"/* | awk '/^[0-9]+ seeds, [0-9]+ findings$/ { n += $3 } END { print n + 0 }')
    rm -rf "$out"
    echo "$count seeds, ${findings:-0} findings"
    [ "${findings:-0}" -eq 0 ] || status=1
}


if [ "$which" = driver ] || [ "$which" = all ]; then
    driver
fi
# fuzz_console and fuzz_modules run their seeds in parallel themselves.
for f in console modules; do
    [ "$which" = "$f" ] || [ "$which" = all ] || continue
    inputs=tests/scenarios
    [ "$f" = modules ] && inputs=build/host/modules
    "build/host/fuzz/fuzz_$f" --tolmsh build/host/tools/tolmsh/tolmsh --inputs "$inputs" \
        --work "build/host/fuzz-long/$f" --seeds "$first:$count" --jobs "$jobs" || status=1
done
exit $status
