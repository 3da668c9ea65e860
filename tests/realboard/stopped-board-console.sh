#!/bin/sh
# stopped-board-console.sh OUT CONSOLE...: a scenario that stops the board's real kernel (kernel code that
# never gives the CPU up) ends its boot of `tolmsh --batch` by the kernel's soft-lockup watchdog,
# is named with the line it was running, and the scenario after it runs on the next boot.
set -eu
cd "$(dirname "$0")"
out=$1
shift
rm -rf "$out"
report=$("$@" --kernel real --batch "$out" stops-the-board.tsh after-the-stop.tsh 2>&1) ||
    { printf '%s\n' "$report"; exit 1; }
fail() {
    printf '%s\n' "$report"
    echo "stopped-board: $1" >&2
    exit 1
}
printf '%s\n' "$report" | grep -qF \
    "tolmsh: stops-the-board.tsh stopped the board in 'ioctl \$fd 0x20006801' (boot 1)" ||
    fail "the scenario that stopped the board is not named with its line"
printf '%s\n' "$report" | grep -qF 'Kernel panic - not syncing: softlockup: hung tasks' ||
    fail "the kernel's soft-lockup watchdog did not end the boot"
[ ! -f "$out/stops-the-board.status" ] ||
    fail "the scenario that stopped the board has a status"
# Its process went with the board: nothing can say how it ended.
! grep -q '^+++ ' "$out/stops-the-board.out" ||
    fail "the scenario that stopped the board shows an end of its process"
[ "$(cat "$out/after-the-stop.status" 2>/dev/null)" = 0 ] ||
    fail "the scenario after it did not run on the next boot"
grep -qx 'the next boot runs the rest' "$out/after-the-stop.out" ||
    fail "the scenario after it did not print its line"
