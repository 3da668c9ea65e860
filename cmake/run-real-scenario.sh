#!/bin/sh
# run-real-scenario.sh FILECHECK SCRIPT KIT COMMAND...: runs the console command with
# --kernel real=KIT on SCRIPT, on the board's real kernel, and checks its output (standard output and error together)
# against the CHECK lines of SCRIPT and its BOARD lines (what holds on the real kernel only), and
# its exit status against its "# EXIT: N" line (0 when it has none).
filecheck=$1
script=$2
kit=$3
shift 3
out=$("$@" --kernel "real=$kit" "$script" 2>&1)
status=$?
# A driver that asks for a dynamic major gets 253 on the board: its clock took 254.
printf '%s\n' "$out" |
    "$filecheck" --dump-input=fail --allow-unused-prefixes --check-prefixes=CHECK,BOARD \
        -DDYNAMIC_MAJOR=253 "$script" ||
    exit 1
want=$(sed -n 's/^# EXIT: *\([0-9][0-9]*\).*/\1/p' "$script" | head -n 1)
want=${want:-0}
if [ "$status" -ne "$want" ]; then
    echo "tolmsh --kernel real exited with status $status, expected $want" >&2
    exit 1
fi
