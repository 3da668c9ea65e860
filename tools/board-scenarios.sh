#!/bin/sh
# The scenarios on the board's real kernel: one boot of qemu-system-mips runs a batch of them.
#
#   board-scenarios.sh run OUT RUNNER ROOT SCENARIO...
#       builds the modules for the real kernel into OUT (tools/board-modules.sh when there is one,
#       and tools/board-test-modules.sh), the initramfs with RUNNER as /init and the SCENARIOs (paths
#       relative to ROOT), boots it, and splits what the console printed into OUT/out/SCENARIO.out
#       and OUT/out/SCENARIO.status (its exit status). OUT/console.N.log keeps the whole of boot
#       N: a scenario that leaves the board unclean ends a boot, and the next runs the rest.
#   board-scenarios.sh check FILECHECK ROOT SCENARIO OUT
#       checks one scenario's output against its CHECK and BOARD lines, and its status against
#       its "# EXIT: N" line (0 when it has none), as cmake/run-scenario.sh does for the emulated
#       board (tests/scenarios/README.md).
#   board-scenarios.sh all FILECHECK OUT RUNNER ROOT SCENARIO...
#   board-scenarios.sh all [SCENARIO.tsh...]
#       run, then check each; names every scenario that failed. The second form takes the
#       SCENARIOs (all those marked "# KERNELS: ... real" when none is given) from
#       tests/scenarios, FileCheck from LLVM 14, OUT build/board/realboard and the board
#       build's runner (cmake --preset board && cmake --build --preset board).
# The modules build with JOBS jobs (one per CPU up to 8 by default).
#
# The kernel is that of the kit BOARD_KERNEL names (by default the shared board-linux-2.6.32
# beside the repository; board-linux-2.6.32-debug is the one with the kernel's debug checks, whose
# run the second form of "all" keeps in build/board/realboard-debug).
set -eu
here=$(cd "$(dirname "$0")" && pwd)

# Splits a console log: each scenario's lines come between its begin and end lines, into
# OUT/out/NAME.out and NAME.status, and the last call it sent a process to make into NAME.call;
# anything else after the boot (the runner's notes) is shown.
split() {
    awk -v dir="$2" '
        /^@@@ boardrun: begin / { base = $4; gsub("/", "_", base); base = dir "/" base;
                                  file = base ".out"; printf "" > file; started = 1; next }
        /^@@@ boardrun: call / { if (file != "") { call = $0; sub(/^@@@ boardrun: call /, "", call);
                                 print call > (base ".call"); close(base ".call") }; next }
        /^@@@ boardrun: end / { print $6 > (base ".status"); close(file); file = ""; next }
        /^@@@ boardrun: (done|unclean)/ { next }
        file != "" { print > file; next }
        started { print "board-scenarios: " $0 > "/dev/stderr" }
    ' "$1"
}

run() {
    out=$1 runner=$2 root=$3
    shift 3
    mkdir -p "$out/modules"
    rm -f "$out"/modules/*.ko
    # The driver and the board's stand-ins, built for BOARD_KERNEL's kit into OUT/board-modules:
    # the other kit's kernel would refuse them.
    if [ -x "$here/board-modules.sh" ]; then
        "$here/board-modules.sh" "$out/board-modules" >"$out/board-modules.log" 2>&1 ||
            { cat "$out/board-modules.log" >&2; exit 1; }
        cp "$out"/board-modules/*.ko "$out/modules/" 2>/dev/null || true
    fi
    "$here/board-test-modules.sh" "$out/test-modules" "$out/board-modules" \
        >"$out/test-modules.log" 2>&1 || { cat "$out/test-modules.log" >&2; exit 1; }
    cp "$out"/test-modules/*.ko "$out/modules/"
    rm -rf "$out/out" "$out"/console.*.log
    mkdir -p "$out/out"
    # One boot runs them all, unless a scenario leaves the board unclean (a process that does not
    # end, a module that stays, a kernel bug): the runner then stops and the next boot runs the
    # rest. A scenario that never ends is dropped from the next boot.
    remaining="$*" boot=0
    while [ -n "$remaining" ]; do
        boot=$((boot + 1))
        log=$out/console.$boot.log
        # shellcheck disable=SC2086
        "$here/board-initramfs.sh" "$out/initrd.gz" "$runner" "$out/modules" "$root" $remaining
        "$here/board-boot.sh" "$out/initrd.gz" "$log" ||
            echo "board-scenarios: the board did not power off (boot $boot)" >&2
        split "$log" "$out/out"
        left=""
        for s in $remaining; do
            [ -f "$(piece "$out" "$s").status" ] || left="$left $s"
        done
        left=$(echo $left)
        if [ "$left" = "$remaining" ]; then
            # None ran to its end: the first one stopped the board, in the call it made last.
            set -- $left
            call=$(cat "$(piece "$out" "$1").call" 2>/dev/null || true)
            echo "board-scenarios: $1 stopped the board${call:+ in $call} (boot $boot);" \
                "its console:" >&2
            tail -n 20 "$log" >&2
            shift
            left="$*"
        fi
        remaining=$left
    done
}

# OUT/out/NAME.out for the scenario kernel/nodes.tsh is OUT/out/kernel_nodes.tsh.out.
piece() {
    echo "$1/out/$(echo "$2" | tr / _)"
}

check() {
    filecheck=$1 root=$2 scenario=$3 out=$4
    base=$(piece "$out" "$scenario")
    if [ ! -f "$base.out" ] || [ ! -f "$base.status" ]; then
        echo "board-scenarios: $scenario did not run to its end on the board" >&2
        [ -f "$base.out" ] && cat "$base.out" >&2
        return 1
    fi
    text=$(cat "$base.out")
    # A driver that asks for a dynamic major gets 253 on the board: its clock took 254.
    printf '%s\n' "$text" | "$filecheck" --dump-input=fail --allow-unused-prefixes \
        --check-prefixes=CHECK,BOARD \
        -DDYNAMIC_MAJOR=253 "$root/$scenario" || return 1
    want=$(sed -n 's/^# EXIT: *\([0-9][0-9]*\).*/\1/p' "$root/$scenario" | head -n 1)
    status=$(cat "$base.status")
    if [ "$status" -ne "${want:-0}" ]; then
        echo "boardrun exited with status $status, expected ${want:-0}" >&2
        return 1
    fi
}

usage() {
    sed -n '2,/^set -eu/{/^set -eu/d;s/^# \{0,1\}//p}' "$0" >&2
}

case "${1:-}" in
run)
    shift
    run "$@"
    ;;
check)
    shift
    check "$@"
    ;;
all)
    shift
    case "${1:-x.tsh}" in
    *.tsh)
        root=$(cd "$here/.." && pwd)
        runner=$root/build/board/tools/boardrun/boardrun
        [ -x "$runner" ] || {
            echo "board-scenarios: no runner at $runner: build the board target first" \
                "(cmake --preset board && cmake --build --preset board)" >&2
            exit 2
        }
        filecheck=$(command -v FileCheck-14 || command -v FileCheck ||
            echo /usr/lib/llvm-14/bin/FileCheck)
        # shellcheck disable=SC2046
        [ $# -gt 0 ] || set -- $(cd "$root/tests/scenarios" &&
            grep -l -E '^# KERNELS:.*[[:space:]]real([[:space:]]|$)' */*.tsh)
        case ${BOARD_KERNEL:-} in
        *-debug | *-debug/) dir=realboard-debug ;;
        *) dir=realboard ;;
        esac
        set -- "$filecheck" "$root/build/board/$dir" "$runner" "$root/tests/scenarios" "$@"
        ;;
    esac
    [ $# -ge 5 ] || { usage; exit 2; }
    filecheck=$1 out=$2 runner=$3 root=$4
    shift 4
    run "$out" "$runner" "$root" "$@"
    failed=""
    for s in "$@"; do
        check "$filecheck" "$root" "$s" "$out" >"$out/check.log" 2>&1 || {
            cat "$out/check.log"
            failed="$failed $s"
        }
    done
    if [ -n "$failed" ]; then
        echo "failed on the board's real kernel:$failed"
        exit 1
    fi
    echo "every scenario passed on the board's real kernel"
    ;;
*)
    usage
    exit 2
    ;;
esac
