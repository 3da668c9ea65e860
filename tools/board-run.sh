#!/bin/sh
# board-run.sh [OPTIONS] PROGRAM [ARGS...]: runs a static board program on the board's real 2.6.32
# kernel. It boots the kernel of KIT under qemu-system-mips with the board's modules loaded
# (tolm.ko and its stand-ins) and tolm's nodes made (/dev/tolm0 to 2), runs PROGRAM with ARGS as
# /bin/NAME (as root, on the console, with nothing to read), shows what it printed and then the
# kernel's log from the modules' load on, powers the board off and exits with the program's status
# (128 + N when signal N ended it).
#
#   -k KIT      the board kit (../shared/board-linux-2.6.32 beside the repository, or $BOARD_KERNEL)
#   -t SECONDS  stop a program that has not ended after SECONDS (60, or $BOARD_RUN_TIMEOUT; 0: never)
#   -m MODULES  load the .ko files of MODULES, built for KIT, instead of building them
#               (tools/board-modules.sh); $BOARD_RUN_MODULES lists the load order (file names)
#   -p 'NAME PARAMS'  load module NAME with the parameters PARAMS ('tolm param_tolm_debug=1')
#   -a FILE     put FILE in /bin beside PROGRAM (more programs that it runs)
#
# Build PROGRAM with tools/board-cc (or cmake/board-programs.cmake).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
kit=${BOARD_KERNEL:-$root/../shared/board-linux-2.6.32}
timeout=${BOARD_RUN_TIMEOUT:-60}
modules=""
order=${BOARD_RUN_MODULES:-"board_events.ko tolm.ko board_msg.ko board_voice.ko board_net.ko"}

params="" also=""
usage() {
    echo "usage: board-run.sh [-k KIT] [-t SECONDS] [-m MODULES] [-p 'NAME PARAMS']... [-a FILE]..." \
        "PROGRAM [ARGS...]" >&2
    exit 1
}
newline='
'
while getopts k:t:m:p:a: opt; do
    case $opt in
    k) kit=$OPTARG ;;
    t) timeout=$OPTARG ;;
    m) modules=$OPTARG ;;
    p) params="$params$OPTARG$newline" ;;
    a) also="$also$OPTARG$newline" ;;
    *) usage ;;
    esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || usage
case $timeout in
'' | *[!0-9]*)
    echo "board-run: invalid time limit '$timeout' (whole seconds)" >&2
    exit 1
    ;;
esac
program=$1
shift

# A static big-endian MIPS executable: the board has no dynamic loader and no other C library.
check_program() {
    if [ ! -f "$1" ]; then
        echo "board-run: can't open '$1': No such file" >&2
        exit 1
    fi
    header=$(mips-linux-gnu-readelf -lh "$1" 2>/dev/null || true)
    if ! echo "$header" | grep -q 'Machine:.*MIPS' || ! echo "$header" | grep -q "big endian" ||
        echo "$header" | grep -q 'INTERP'; then
        echo "board-run: '$1' is not a static program of the board (build it with tools/board-cc)" >&2
        exit 1
    fi
}
check_program "$program"
IFS=$newline
for file in $also; do check_program "$file"; done
for p in $params; do
    case " $order " in
    *" ${p%% *}.ko "*) ;;
    *)
        echo "board-run: -p names no module that is loaded: '$p'" >&2
        exit 1
        ;;
    esac
done
unset IFS
if [ ! -f "$kit/vmlinux" ]; then
    echo "board-run: no board kernel at $kit (vmlinux)" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/root
mkdir -p "$stage/bin" "$stage/lib/modules" "$stage/board-run"

# The init, built for each run: a compile of a second.
"$here/board-cc" -O2 -Wall -Wextra -Werror -I"$root/linux/drv/tolm" -o "$stage/init" \
    "$here/board-run/init.c"

if [ -z "$modules" ]; then
    modules=$work/modules
    BOARD_KERNEL=$kit "$here/board-modules.sh" "$modules" >"$work/modules.log" 2>&1 ||
        { cat "$work/modules.log" >&2; exit 1; }
fi
: >"$stage/board-run/modules"
for ko in $order; do
    if [ ! -f "$modules/$ko" ]; then
        echo "board-run: no $ko in $modules" >&2
        exit 1
    fi
    mips-linux-gnu-strip --strip-debug -o "$stage/lib/modules/$ko" "$modules/$ko"
    line="/lib/modules/$ko"
    IFS=$newline
    for p in $params; do
        [ "${p%% *}.ko" != "$ko" ] || line="$line ${p#* }"
    done
    unset IFS
    echo "$line" >>"$stage/board-run/modules"
done
IFS=$newline
for file in $also; do cp "$file" "$stage/bin/"; done
unset IFS

name=$(basename "$program")
cp "$program" "$stage/bin/$name"
{
    printf '%s\0' "/bin/$name"
    for arg in "$@"; do printf '%s\0' "$arg"; done
} >"$stage/board-run/command"
echo "$timeout" >"$stage/board-run/timeout"
(cd "$stage" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort |
    cpio -o -H newc -R 0:0 --quiet) | gzip -9 >"$work/initrd.gz"

# The board's own limit: the program's, the boot and the power-off.
limit=$((timeout ? timeout + 60 : 0))
size=$(wc -c <"$work/initrd.gz")
status_file=$work/status
log=$work/console.log
# The console's lines: the program's output between begin and end, then the kernel's log.
set +e
timeout "$limit" qemu-system-mips -M malta -m 128 -kernel "$kit/vmlinux" -nographic \
    -no-reboot -nic none -vga none -monitor none \
    -device loader,file="$work/initrd.gz",addr=0x01000000,force-raw=on \
    -append "console=ttyS0 rdinit=/init rd_start=0x81000000 rd_size=$size quiet" \
    </dev/null 2>&1 | tr -d '\r' | tee "$log" | awk -v status="$status_file" '
        /^@@@ board-run: begin$/ { out = 1; next }
        /^@@@ board-run: end / { out = 0; print $4 > status; close(status); next }
        /^@@@ board-run: log$/ { print "--- kernel log"; klog = 1; next }
        /^@@@ board-run: off$/ { klog = 0; next }
        out || klog || /^board-run: / { print; fflush() }
    '
set -e
if [ ! -s "$status_file" ]; then
    echo "board-run: the board stopped before $name ended; its console:" >&2
    tail -n 30 "$log" >&2
    exit 1
fi
exit "$(cat "$status_file")"
