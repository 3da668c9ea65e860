#!/bin/sh
# board-boot.sh INITRAMFS LOG: boots the board's real kernel (the vmlinux of BOARD_KERNEL, by
# default the shared tree beside the repository) under qemu-system-mips with the initramfs, and
# writes what its console printed to LOG. The run ends when /init powers the board off, or a
# second after a kernel panic (the board restarts, which ends QEMU); a board that hangs is stopped
# after BOARD_TIMEOUT seconds (300 unless set). BOARD_BOOT_ARGS are added to the kernel's command
# line.
set -eu
initrd=$1 log=$2
tree=${BOARD_KERNEL:-$(cd "$(dirname "$0")/.." && pwd)/../shared/board-linux-2.6.32}
kernel=$tree/vmlinux
size=$(wc -c < "$initrd")
# The initramfs goes where rd_start says: this kernel reserves all memory below an initrd that
# -initrd would put at the top of RAM.
args="console=ttyS0 rdinit=/init rd_start=0x81000000 rd_size=$size quiet panic=1"
args="$args${BOARD_BOOT_ARGS:+ $BOARD_BOOT_ARGS}"
timeout "${BOARD_TIMEOUT:-300}" qemu-system-mips -M malta -m 128 -kernel "$kernel" -nographic \
    -no-reboot -nic none -vga none -monitor none \
    -device loader,file="$initrd",addr=0x01000000,force-raw=on \
    -append "$args" \
    < /dev/null > "$log" 2>&1
