#!/bin/sh
# Builds and runs every test suite: on the host (address and undefined-behaviour sanitizers) and on
# the board (32-bit big-endian MIPS under qemu-mips), and with the board builds the modules for the
# board's real kernel. Give "host" or "board" to run one target only.
set -eu
cd "$(dirname "$0")/.."
targets=${*:-host board}
jobs=$(nproc 2>/dev/null || echo 2)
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
