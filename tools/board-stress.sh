#!/bin/sh
# board-stress.sh OUT STRESS: the stress of tolm on the board's real kernel, by default the one
# with the kernel's debug checks (BOARD_KERNEL names the kit; ../shared/board-linux-2.6.32-debug
# beside the repository unless set). Builds tolm.ko and the stand-ins against the kit into
# OUT/modules, boots the board with STRESS (build/board/tools/boardstress/boardstress) as /init
# and its console in OUT/console.log, and passes when the stress says it passed and the kernel
# made no report: "BUG:", "WARNING:", "INFO:" (lockdep, hung tasks), "ODEBUG", "corruption",
# "slab error", a soft lockup, an oops. Each report is shown with the log lines around it.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -ne 2 ]; then
    sed -n '2,8s/^# \{0,1\}//p' "$0" >&2
    exit 2
fi
mkdir -p "$1"
out=$(cd "$1" && pwd)
stress=$2
BOARD_KERNEL=${BOARD_KERNEL:-$here/../../shared/board-linux-2.6.32-debug}
export BOARD_KERNEL

"$here/board-modules.sh" "$out/modules" >"$out/board-modules.log" 2>&1 ||
    { cat "$out/board-modules.log" >&2; exit 1; }
"$here/board-initramfs.sh" "$out/initrd.gz" "$stress" "$out/modules"
log=$out/console.log
status=0
# An oops ends the run at once (the board restarts a second after): a kernel that has oopsed may
# hold locks that stop everything else. The stress bounds itself well within the time limit; a
# board past it has hung.
BOARD_BOOT_ARGS="oops=panic" BOARD_TIMEOUT=${BOARD_TIMEOUT:-75} \
    "$here/board-boot.sh" "$out/initrd.gz" "$log" || {
    echo "board-stress: the board did not power off; the end of its console:"
    tail -n 40 "$log"
    status=1
}
tr -d '\r' <"$log" >"$log.txt"
grep '^stress: ' "$log.txt" | grep -v '^stress: FAULT' || true
reports='BUG:|WARNING:|INFO:|ODEBUG|corruption|slab error|[Ss]oft lockup|Oops|Unable to handle kernel'
if grep -Eq "$reports" "$log.txt"; then
    echo "board-stress: the kernel reported:"
    grep -E -B 3 -A 40 "$reports" "$log.txt" | head -n 400
    status=1
fi
if grep -q '^stress: FAULT' "$log.txt"; then
    grep '^stress: FAULT' "$log.txt"
    status=1
fi
if ! grep -q '^stress: passed' "$log.txt"; then
    echo "board-stress: the stress did not pass"
    status=1
fi
rm -f "$log.txt"
exit $status
