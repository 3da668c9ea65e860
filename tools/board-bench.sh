#!/bin/sh
# board-bench.sh (tools/bench.sh real): the benchmarks on the board's real kernel. Builds the board
# modules, send_timer.ko and tools/boardbench (the /init that measures), boots the kernel once under
# qemu-system-mips and ends with the figures of bench/ratios-real.txt as tools/bench.sh prints
# them: "ratio NAME VALUE LIMIT", then "spread NAME LOW HIGH RUNS" and "times NAME BOARD_NS
# BASELINE_NS" (per operation, fastest repetition). Each ratio compares two measurements of the
# same boot. Exit status: 0 when every figure reaches its limit, 1 when one misses it, 2 when the
# run fails.
set -eu
cd "$(dirname "$0")/.."
out=build/board-bench
rm -rf "$out"
mkdir -p "$out/modules"
tools/board-modules.sh >/dev/null
# The test modules' build warns about the modules made to be refused (unknown symbols, exports
# made twice): its output is shown only when it fails.
if ! tools/board-test-modules.sh "$out/test-modules" >"$out/test-modules.log" 2>&1; then
    cat "$out/test-modules.log"
    exit 2
fi
cp build/board-modules/*.ko "$out/test-modules/send_timer.ko" "$out/modules/"
# Freestanding, as the kernel's own start of /init wants: no C library, no global pointer.
mips-linux-gnu-gcc -O2 -static -nostdlib -ffreestanding -fno-pic -mno-abicalls -G 0 \
    -fno-stack-protector -fno-tree-loop-distribute-patterns -Wall -Wextra -Werror \
    -o "$out/init" tools/boardbench/sys.c tools/boardbench/bench.c
tools/board-initramfs.sh "$out/initramfs.gz" "$out/init" "$out/modules" .
tools/board-boot.sh "$out/initramfs.gz" "$out/console.log" || true

if ! grep -q '^boardbench: done' "$out/console.log"; then
    cat "$out/console.log"
    echo "board-bench: the run on the board did not finish" >&2
    exit 2
fi
tr -d '\r' <"$out/console.log" | awk '
    NR == FNR {
        if ($0 !~ /^[ \t]*(#|$)/)
            limit[$1] = $2
        next
    }
    $1 == "value" {
        if (!($2 in limit)) {
            printf "board-bench: no limit for %s\n", $2 > "/dev/stderr"
            status = 2
            next
        }
        printf "ratio %s %s %s\n", $2, $3, limit[$2]
        if ($3 + 0 > limit[$2] + 0 && status == 0)
            status = 1
        seen[$2] = 1
        next
    }
    $1 == "spread" || $1 == "times" { print }
    END {
        for (name in limit)
            if (!(name in seen)) {
                printf "ratio %s missing %s\n", name, limit[name]
                status = 2
            }
        exit status
    }' bench/ratios-real.txt -
