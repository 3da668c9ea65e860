#!/bin/sh
# Runs the fuzzers longer than the test command does, on the host build (with the sanitizers), and
# prints the seed and input of every finding:
#
#     tools/fuzz.sh [console|modules|all] [COUNT] [FIRST]
#
# COUNT seeds from FIRST (default 5000 from 1000, past the test command's own). A finding is kept
# in build/host/fuzz-long/...; once it is fixed, its "SEED INPUT" line goes into
# fuzz/seeds/console.txt or fuzz/seeds/modules.txt, so that the tests run it from then on.
set -eu
cd "$(dirname "$0")/.."
which=${1:-all}
count=${2:-5000}
first=${3:-1000}
jobs=$(nproc 2>/dev/null || echo 2)
tools/install-deps.sh host
cmake --preset host >/dev/null
cmake --build --preset host -j "$jobs" --target tolmsh kernel_modules fuzz_console fuzz_modules
work=build/host/fuzz-long
status=0
if [ "$which" = all ] || [ "$which" = console ]; then
    build/host/fuzz/fuzz_console --tolmsh build/host/tools/tolmsh/tolmsh \
        --inputs tests/scenarios --work "$work/console" \
        --seeds "$first:$count" --jobs "$jobs" || status=1
fi
if [ "$which" = all ] || [ "$which" = modules ]; then
    build/host/fuzz/fuzz_modules --tolmsh build/host/tools/tolmsh/tolmsh \
        --inputs build/host/modules --work "$work/modules" \
        --seeds "$first:$count" --jobs "$jobs" || status=1
fi
exit $status
