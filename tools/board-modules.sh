#!/bin/sh
# board-modules.sh [OUT]: builds the modules for the board's real 2.6.32 kernel: tolm.ko from
# linux/drv/tolm and every board stand-in in emu/board/*/ that has a Kbuild file, against the kernel
# tree beside this repository (../shared/board-linux-2.6.32, or $BOARD_KERNEL). The .ko files land
# in OUT, by default build/board-modules/: a kernel refuses modules built against another kit, so
# each kit's modules want a directory of their own.
#
# The sources are copied to OUT/src/, so that no Kbuild output lands in the source
# tree, and built there by one kernel build: modpost then resolves each module's symbols against the
# kernel and the other modules. Any compiler or modpost warning (an undefined symbol among them), or
# a C++ object that left static constructors or exception tables in a module, fails the build.
# JOBS sets the build's jobs (one per CPU up to 8 by default).
set -eu
if [ -n "${1:-}" ]; then
    mkdir -p "$1"
    out=$(cd "$1" && pwd)
fi
cd "$(dirname "$0")/.."
root=$(pwd)
kernel=${BOARD_KERNEL:-$root/../shared/board-linux-2.6.32}
out=${out:-$root/build/board-modules}
mkdir -p "$out"
src=$out/src
jobs=${JOBS:-}
[ -n "$jobs" ] || { jobs=$(nproc 2>/dev/null || echo 2); [ "$jobs" -le 8 ] || jobs=8; }

if [ ! -f "$kernel/build/Makefile" ]; then
    echo "board-modules: no prepared kernel tree at $kernel/build" >&2
    exit 1
fi

# Only what this script makes goes: OUT may hold more.
rm -rf "$src"
rm -f "$out"/*.ko
mkdir -p "$src"
names=""
for dir in linux/drv/tolm emu/board/*/; do
    dir=${dir%/}
    [ -f "$dir/Kbuild" ] || continue
    name=$(basename "$dir")
    mkdir "$src/$name"
    find "$dir" -maxdepth 1 -type f \( -name Kbuild -o -name '*.c' -o -name '*.cpp' -o -name '*.h' \) \
        -exec cp {} "$src/$name/" \;
    names="$names $name"
done
# The kernel's headers declare ____ilog2_NaN both const and noreturn, which GCC 12 reports in every
# file that includes them (the kernel itself was built with -w): the modules' files and, through
# this top Kbuild, which modpost reads too, their .mod.c files.
{
    echo "ccflags-y := -Wno-attributes"
    echo "subdir-ccflags-y := -Wno-attributes"
    for name in $names; do
        echo "obj-m += $name/"
    done
} >"$src/Kbuild"

log=$out/build.log
status=0
make -C "$kernel/build" ARCH=mips CROSS_COMPILE=mips-linux-gnu- M="$src" -j"$jobs" modules \
    >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
    cat "$log"
    echo "board-modules: the kernel build failed" >&2
    exit 1
fi
if grep -qi 'warning' "$log"; then
    cat "$log"
    echo "board-modules: the build gave warnings (see above)" >&2
    exit 1
fi

for name in $names; do
    ko=$src/$name/$name.ko
    if mips-linux-gnu-objdump -h "$ko" |
        grep -Eq '\.(ctors|dtors|init_array|fini_array|eh_frame|gcc_except_table)\b'; then
        echo "board-modules: $name.ko holds static constructors or exception tables" >&2
        exit 1
    fi
    cp "$ko" "$out/"
    echo "board-modules: $out/$name.ko"
done
