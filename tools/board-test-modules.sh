#!/bin/sh
# board-test-modules.sh OUT: builds the test modules that have a Kbuild file
# (tests/modules/NAME/Kbuild) for the board's real kernel, with the kernel's own build against its
# prepared tree (build/ of BOARD_KERNEL, by default the shared tree beside the repository),
# into OUT/NAME.ko. One build of all of them: their sources and headers are gathered into OUT/src.
set -eu
cd "$(dirname "$0")/.."
out=$1
kernel=${BOARD_KERNEL:-$(pwd)/../shared/board-linux-2.6.32}/build
mkdir -p "$out"
out=$(cd "$out" && pwd)
src=$out/src
rm -rf "$src"
mkdir -p "$src"
for kbuild in tests/modules/*/Kbuild; do
    dir=$(dirname "$kbuild")
    cp "$dir"/*.c "$src"/
    for h in "$dir"/*.h; do
        [ -e "$h" ] && cp "$h" "$src"/
    done
    grep '^obj-m' "$kbuild" >> "$src/Kbuild"
done
# The kernel's headers warn about themselves under GCC 12 (-Wattributes); the modules' own code
# is held to the kernel's warnings.
make -s -C "$kernel" ARCH=mips CROSS_COMPILE=mips-linux-gnu- M="$src" KCFLAGS=-Wno-attributes \
    modules
for ko in "$src"/*.ko; do
    cp "$ko" "$out"/
done
