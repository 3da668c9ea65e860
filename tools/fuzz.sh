#!/bin/sh
# Runs the driver's system-call fuzzer on more seeds than the tests do, split over parallel jobs:
#   tools/fuzz.sh [FIRST-LAST] [JOBS]        (default 1-2000, one job per CPU up to 8)
# For each seed that breaks an invariant it prints the seed, what broke and the shortest script
# that still breaks it (tolm_fuzz --print SEED gives the whole script of a seed).
set -eu
cd "$(dirname "$0")/.."
range=${1:-1-2000}
jobs=${2:-$(nproc 2>/dev/null || echo 2)}
[ "$jobs" -le 8 ] || jobs=8
tools/install-deps.sh host
cmake --preset host >/dev/null
cmake --build --preset host -j "$jobs" --target tolm_fuzz tolmsh
first=${range%-*}
last=${range#*-}
count=$((last - first + 1))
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
status=0
wait || status=1
cat "$out"/* | grep -v ' seeds, [0-9]* findings$' || true
findings=$(cat "$out"/* | awk '/^[0-9]+ seeds, [0-9]+ findings$/ { n += $3 } END { print n + 0 }')
rm -rf "$out"
echo "$count seeds, ${findings:-0} findings"
[ "${findings:-0}" -eq 0 ]
