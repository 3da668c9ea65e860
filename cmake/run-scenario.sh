#!/bin/sh
# run-scenario.sh FILECHECK SCRIPT COMMAND...: runs the console command on SCRIPT and checks its output
# (standard output and error together) against the CHECK lines of SCRIPT, and its EMULATED lines:
# what holds on the emulated board only (tests/scenarios/README.md).
filecheck=$1
script=$2
shift 2
out=$("$@" "$script" 2>&1)
status=$?
printf '%s\n' "$out" |
    "$filecheck" --dump-input=fail --allow-unused-prefixes --check-prefixes=CHECK,EMULATED \
        -DDYNAMIC_MAJOR=254 "$script" ||
    exit 1
# A script may expect a failing run with a line "# EXIT: N".
want=$(sed -n 's/^# EXIT: *\([0-9][0-9]*\).*/\1/p' "$script" | head -n 1)
want=${want:-0}
if [ "$status" -ne "$want" ]; then
    echo "tolmsh exited with status $status, expected $want" >&2
    exit 1
fi
