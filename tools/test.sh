#!/bin/sh
# Builds and runs every test suite: on the host (address and undefined-behaviour sanitizers), on
# the board (32-bit big-endian MIPS under qemu-mips), with the board the modules for the board's
# real kernel, and in the optimised host build (release, which also builds the benchmarks that
# tools/bench.sh runs). Give "host", "board" or "release" to run those targets only; JOBS sets
# the jobs of the builds and of ctest (one per CPU by default).
set -eu
cd "$(dirname "$0")/.."
targets=${*:-host board release}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
case "$targets" in
*board*) tools/install-deps.sh ;;
*) tools/install-deps.sh host ;;
esac
tools/format.sh --check
for target in $targets; do
    echo "== $target"
    cmake --preset "$target" >/dev/null
    cmake --build --preset "$target" -j "$jobs"
    ctest --preset "$target" -j "$jobs"
done
case "$targets" in
*board*)
    echo "== board modules"
    tools/board-modules.sh
    ;;
esac
