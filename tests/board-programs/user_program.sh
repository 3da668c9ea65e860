#!/bin/sh
# user_program.sh FILECHECK OUT emulated TOLMSH | FILECHECK OUT real: builds examples/msg_loop.c as
# a user builds a board program, with the usual compiler and no special flags for the emulated
# board (run by the console with `run`), or static with tools/board-cc for the board's real kernel
# (run by tools/board-run.sh with the modules in OUT/modules), and checks what it printed against
# msg_loop.check: the same lines on both.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
filecheck=$1 out=$2 board=$3
src=$root/examples/msg_loop.c
dir=$out/user-$board
mkdir -p "$dir"
status=0
case $board in
emulated)
    ${CC:-cc} -I "$root/linux/drv/tolm" -o "$dir/msg_loop" "$src"
    cat >"$dir/session.tsh" <<SCRIPT
insmod board_events.ko
insmod tolm.ko
insmod board_msg.ko
mknod /dev/tolm0 c \$(cat /proc/driver/tolm) 0
mknod /dev/tolm2 c \$(cat /proc/driver/tolm) 2
run $dir/msg_loop hello 'from the board'
SCRIPT
    "$4" "$dir/session.tsh" >"$dir/run.out" 2>&1 || status=$?
    ;;
real)
    "$root/tools/board-cc" -I "$root/linux/drv/tolm" -o "$dir/msg_loop" "$src"
    "$root/tools/board-run.sh" -t 60 -m "$out/modules" "$dir/msg_loop" hello 'from the board' \
        >"$dir/run.out" 2>&1 || status=$?
    ;;
*)
    echo "usage: user_program.sh FILECHECK OUT emulated TOLMSH | FILECHECK OUT real" >&2
    exit 2
    ;;
esac
cat "$dir/run.out"
if [ "$status" -ne 0 ]; then
    echo "user_program: msg_loop on the $board board exited with $status" >&2
    exit 1
fi
"$filecheck" --dump-input=never "$here/msg_loop.check" <"$dir/run.out"
