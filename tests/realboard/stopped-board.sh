#!/bin/sh
# stopped-board.sh OUT RUNNER: a scenario that stops the board's real kernel (kernel code that
# never gives the CPU up) ends its boot, is named with the call it was in, and the scenario after
# it runs on the next boot.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=$1 runner=$2
report=$("$here/../../tools/board-scenarios.sh" run "$out" "$runner" "$here" \
    stops-the-board.tsh after-the-stop.tsh 2>&1) || { printf '%s\n' "$report"; exit 1; }
fail() {
    printf '%s\n' "$report"
    echo "stopped-board: $1" >&2
    exit 1
}
printf '%s\n' "$report" | grep -qF \
    'board-scenarios: stops-the-board.tsh stopped the board in ioctl(3, _IOC(_IOC_NONE, 0x68, 0x1, 0), ...) (boot 1)' ||
    fail "the scenario that stopped the board is not named with its call"
printf '%s\n' "$report" | grep -qF 'Kernel panic - not syncing: softlockup: hung tasks' ||
    fail "the kernel's soft-lockup watchdog did not end the boot"
[ "$(cat "$out/out/after-the-stop.tsh.status" 2>/dev/null)" = 0 ] ||
    fail "the scenario after it did not run on the next boot"
grep -qx 'the next boot runs the rest' "$out/out/after-the-stop.tsh.out" ||
    fail "the scenario after it did not print its line"
