#!/bin/sh
# user_program.sh FILECHECK OUT SOURCE emulated TOLMSH | FILECHECK OUT SOURCE real: builds the
# program SOURCE as a user builds a board program, with the usual compiler and no special flags for
# the emulated board (run by the console with `run`), or static with tools/board-cc for the board's
# real kernel (run by tools/board-run.sh with the modules in OUT/modules), and checks what it
# printed against NAME.check beside this script, whose "# ARGS:" line gives its arguments: the
# same lines on both boards.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
filecheck=$1 out=$2 src=$3 board=$4 tolmsh=${5:-}
name=$(basename "$src" .c)
check=$here/$name.check
args=$(sed -n 's/^# ARGS: //p' "$check")
dir=$out/user-$board
mkdir -p "$dir"
status=0
case $board in
emulated)
    ${CC:-cc} -I "$root/linux/drv/tolm" -o "$dir/$name" "$src"
    cat >"$dir/$name.tsh" <<SCRIPT
insmod board_events.ko
insmod tolm.ko
insmod board_msg.ko
insmod board_net.ko
mknod /dev/tolm0 c \$(cat /proc/driver/tolm) 0
mknod /dev/tolm1 c \$(cat /proc/driver/tolm) 1
mknod /dev/tolm2 c \$(cat /proc/driver/tolm) 2
run $dir/$name $args
SCRIPT
    "$tolmsh" "$dir/$name.tsh" >"$dir/$name.out" 2>&1 || status=$?
    ;;
real)
    "$root/tools/board-cc" -I "$root/linux/drv/tolm" -o "$dir/$name" "$src"
    eval "set -- $args"
    "$root/tools/board-run.sh" -t 60 -m "$out/modules" "$dir/$name" "$@" >"$dir/$name.out" 2>&1 ||
        status=$?
    ;;
*)
    echo "usage: user_program.sh FILECHECK OUT SOURCE emulated TOLMSH | FILECHECK OUT SOURCE real" >&2
    exit 2
    ;;
esac
cat "$dir/$name.out"
if [ "$status" -ne 0 ]; then
    echo "user_program: $name on the $board board exited with $status" >&2
    exit 1
fi
"$filecheck" --dump-input=never "$check" <"$dir/$name.out"
