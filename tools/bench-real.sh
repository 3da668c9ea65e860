#!/bin/sh
# bench-real.sh [-k KIT] [REAL_BENCH OPTIONS]: tolm's benchmarks on the board's real 2.6.32 kernel.
# Builds the board's modules, send_bench.ko (bench/real/send_bench) and bench/real's program for
# KIT, boots the kernel once under QEMU (tools/board-run.sh) and runs the program there, which
# measures each benchmark and its pipe baseline in turn, 15 times (-r N, -s SCALE: see
# bench/real/real_bench.c). Ends with two lines per figure of bench/real/ratios.txt:
#     ratio NAME VALUE LIMIT [NOTE]
#     spread NAME LOW HIGH PAIRS
# VALUE is the benchmark's time per operation in its fastest run divided by its baseline's in the
# baseline's fastest run (lower is better), LIMIT the highest it may be, NOTE what bounds the figure
# where the ratios file says so; LOW and HIGH are the lowest and highest ratio of a run of the
# benchmark to the run of its baseline in the same repetition, over PAIRS repetitions.
# Exit status: 0 when every figure is within its limit, 1 when one is not, 2 when the build, the
# boot or a benchmark fails, or the kernel reports a bug. BENCH_REAL_RUNS=FILE keeps the run
# lines in FILE.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
kit=${BOARD_KERNEL:-$root/../shared/board-linux-2.6.32}
if [ "${1:-}" = -k ]; then
    [ $# -ge 2 ] || { echo "usage: bench-real.sh [-k KIT] [-r REPETITIONS] [-s SCALE]" >&2; exit 2; }
    kit=$2
    shift 2
fi
export BOARD_KERNEL=$kit
"$here/install-deps.sh" board || exit 2
if [ ! -f "$kit/vmlinux" ] || [ ! -f "$kit/build/Makefile" ]; then
    echo "bench-real: no board kernel kit at $kit (vmlinux and build/)" >&2
    exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
modules=$work/modules

"$here/board-modules.sh" "$modules" >"$work/modules.log" 2>&1 ||
    { cat "$work/modules.log" >&2; exit 2; }

# send_bench.ko against tolm's symbol versions from that build; a warning fails it.
mkdir "$work/send_bench"
cp "$root"/bench/real/send_bench/Kbuild "$root"/bench/real/send_bench/*.c "$work/send_bench/"
if ! make -C "$kit/build" ARCH=mips CROSS_COMPILE=mips-linux-gnu- M="$work/send_bench" \
    KBUILD_EXTRA_SYMBOLS="$modules/src/Module.symvers" EXTRA_CFLAGS=-Wno-attributes modules \
    >"$work/send_bench.log" 2>&1 || grep -qi warning "$work/send_bench.log"; then
    cat "$work/send_bench.log" >&2
    echo "bench-real: send_bench.ko did not build cleanly" >&2
    exit 2
fi
cp "$work/send_bench/send_bench.ko" "$modules/"

"$here/board-cc" -O2 -Wall -Wextra -Werror -I"$root/linux/drv/tolm" -o "$work/real_bench" \
    "$root"/bench/real/*.c || exit 2

out=$work/run.out
status=0
# board-run.sh's modules, in its order, and send_bench.ko after tolm.
BOARD_RUN_MODULES="board_events.ko tolm.ko board_msg.ko board_voice.ko board_net.ko send_bench.ko" \
    "$here/board-run.sh" -t 1800 -m "$modules" "$work/real_bench" "$@" >"$out" 2>&1 || status=$?
[ -z "${BENCH_REAL_RUNS:-}" ] || grep '^run ' "$out" >"$BENCH_REAL_RUNS" || true
# A kernel that reported a bug under the benchmarks has no figures worth showing.
if [ "$status" -eq 0 ] && sed -n '/^--- kernel log$/,$p' "$out" | grep -Eq 'BUG|WARNING|INFO: '; then
    status=kernel
fi
if [ "$status" != 0 ]; then
    # What the program said, and the kernel's log after it.
    grep -v '^run ' "$out" >&2 || true
    echo "bench-real: the benchmarks on the board failed (status $status)" >&2
    exit 2
fi

awk '
    NR == FNR {
        if ($1 != "run")
            next
        ns[$2, $3] = $4
        if (!($2 in best) || $4 < best[$2])
            best[$2] = $4
        if ($3 + 1 > reps)
            reps = $3 + 1
        next
    }
    /^[ \t]*(#|$)/ { next }
    {
        if (!($2 in best) || !($3 in best) || best[$3] <= 0) {
            printf "bench-real: no runs of %s and %s to compare\n", $2, $3 > "/dev/stderr"
            printf "ratio %s missing %s\n", $1, $4
            status = 2
            next
        }
        # Held to its limit as printed, so that a figure is never shown within its limit and failed.
        ratio = sprintf("%.2f", best[$2] / best[$3]) + 0
        lo = hi = -1
        pairs = 0
        for (r = 0; r < reps; r++) {
            if (!(($2, r) in ns) || !(($3, r) in ns) || ns[$3, r] <= 0)
                continue
            x = ns[$2, r] / ns[$3, r]
            pairs++
            if (lo < 0 || x < lo)
                lo = x
            if (hi < 0 || x > hi)
                hi = x
        }
        note = ""
        for (i = 5; i <= NF; i++)
            note = note " " $i
        printf "ratio %s %.2f %s%s\n", $1, ratio, $4, note
        printf "spread %s %.2f %.2f %d\n", $1, lo, hi, pairs
        if (ratio > $4 + 0 && status == 0)
            status = 1
    }
    END { exit status }' "$out" "$root/bench/real/ratios.txt"
