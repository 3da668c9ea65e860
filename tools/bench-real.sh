#!/bin/sh
# bench-real.sh [-k KIT] [REAL_BENCH OPTIONS]: tolm's benchmarks on the board's real 2.6.32 kernel.
# Builds the board's modules, send_bench.ko (bench/real/send_bench) and bench/real's program for
# KIT, boots the kernel once under QEMU (tools/board-run.sh) and runs the program there, which
# measures each benchmark and its pipe baseline in turn, 31 times (-r N, -s SCALE: see
# bench/real/real_bench.c). Ends with two lines per figure of bench/real/ratios.txt:
#     ratio NAME VALUE LIMIT [NOTE]
#     spread NAME LOW HIGH PAIRS
# Each repetition gives a ratio: the benchmark's time per operation in its run's fastest span over
# its baseline's in the run beside it (lower is better). VALUE is the median of these ratios, LOW
# and HIGH the lowest and highest, over PAIRS repetitions; LIMIT is the highest VALUE may be, NOTE
# what bounds the figure where the ratios file says so.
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
# QEMU at the same host addresses in every boot (the personality is inherited), so that where its
# translated code and the board's memory land in the host's caches weighs alike on every boot.
BOARD_RUN_MODULES="board_events.ko tolm.ko board_msg.ko board_voice.ko board_net.ko send_bench.ko" \
    setarch "$(uname -m)" -R "$here/board-run.sh" -t 1800 -m "$modules" "$work/real_bench" "$@" >"$out" 2>&1 || status=$?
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
        if ($3 + 1 > reps)
            reps = $3 + 1
        next
    }
    /^[ \t]*(#|$)/ { next }
    {
        # The ratio of each repetition: the benchmark run over the baseline run beside it.
        pairs = 0
        for (r = 0; r < reps; r++) {
            if (!(($2, r) in ns) || !(($3, r) in ns) || ns[$3, r] <= 0)
                continue
            x = ns[$2, r] / ns[$3, r]
            for (i = pairs; i > 0 && ratios[i - 1] > x; i--)
                ratios[i] = ratios[i - 1]
            ratios[i] = x
            pairs++
        }
        if (pairs == 0) {
            printf "bench-real: no runs of %s and %s to compare\n", $2, $3 > "/dev/stderr"
            printf "ratio %s missing %s\n", $1, $4
            status = 2
            next
        }
        median = pairs % 2 ? ratios[int(pairs / 2)] : (ratios[pairs / 2 - 1] + ratios[pairs / 2]) / 2
        # Held to its limit as printed, so that a figure is never shown within its limit and failed.
        ratio = sprintf("%.2f", median) + 0
        note = ""
        for (i = 5; i <= NF; i++)
            note = note " " $i
        printf "ratio %s %.2f %s%s\n", $1, ratio, $4, note
        printf "spread %s %.2f %.2f %d\n", $1, ratios[0], ratios[pairs - 1], pairs
        if (ratio > $4 + 0 && status == 0)
            status = 1
    }
    END { exit status }' "$out" "$root/bench/real/ratios.txt"
