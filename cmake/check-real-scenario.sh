#!/bin/sh
# check-real-scenario.sh FILECHECK ROOT SCENARIO OUT: checks what `tolmsh --batch OUT` kept of
# SCENARIO (a path relative to ROOT) on the board's real kernel: its output (OUT/NAME.out) against
# the script's CHECK and BOARD lines, its status (OUT/NAME.status) against its "# EXIT: N" line
# (0 when it has none), NAME being SCENARIO without ".tsh".
filecheck=$1 root=$2 scenario=$3 out=$4
base=$out/${scenario%.tsh}
if [ ! -f "$base.status" ]; then
    echo "$scenario did not run to its end on the board's real kernel" >&2
    [ -f "$base.out" ] && cat "$base.out" >&2
    exit 1
fi
# A driver that asks for a dynamic major gets 253 on the board: its clock took 254.
"$filecheck" --dump-input=fail --allow-unused-prefixes --check-prefixes=CHECK,BOARD \
    -DDYNAMIC_MAJOR=253 --input-file="$base.out" "$root/$scenario" || exit 1
want=$(sed -n 's/^# EXIT: *\([0-9][0-9]*\).*/\1/p' "$root/$scenario" | head -n 1)
status=$(cat "$base.status")
if [ "$status" -ne "${want:-0}" ]; then
    echo "tolmsh --kernel real exited with status $status, expected ${want:-0}" >&2
    exit 1
fi
