#!/bin/sh
# check.sh FILECHECK OUT SOURCE: runs the test program built from SOURCE (build.sh OUT) on the
# board's real kernel, with the board tools and the example beside it and tolm's INFO traces on,
# and checks what the run showed against the CHECK lines of SOURCE.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
filecheck=$1 out=$2 src=$3
programs=$out/programs
name=$(basename "$src" .c)
run=$out/$name.out
status=0
"$root/tools/board-run.sh" -t 120 -m "$out/modules" -p 'tolm param_tolm_debug=0x20' \
    -a "$programs/tolmcat" -a "$programs/tolmwatch" -a "$programs/tolmctl" \
    -a "$programs/board_app" "$programs/$name" >"$run" 2>&1 || status=$?
cat "$run"
if [ "$status" -ne 0 ]; then
    echo "check: $name exited with $status" >&2
    exit 1
fi
"$filecheck" --dump-input=never "$src" <"$run"
