#!/bin/sh
# Installs the Debian packages the build needs that are missing (as root, with apt-get), and, for
# the board, its C library (tools/board-libc.sh). Give "host" to install only what the host target
# needs.
set -eu
here=$(dirname "$0")
packages="cmake ninja-build g++ googletest libbenchmark-dev libedit-dev llvm-14-tools clang-format git"
board=no
if [ "${1:-all}" != host ]; then
    # The board's real kernel: its module build (make) and QEMU's MIPS Malta board with an
    # initramfs (cpio); the source package of the board programs' C library (dpkg-dev unpacks it).
    packages="$packages g++-mips-linux-gnu qemu-user qemu-system-mips cpio make dpkg-dev"
    board=yes
fi
missing=""
for p in $packages; do
    dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
libc=ok
[ "$board" = no ] || "$here/board-libc.sh" --check || libc=missing
[ -n "$missing" ] || [ "$libc" = missing ] || exit 0
if [ "$(id -u)" -ne 0 ]; then
    [ -z "$missing" ] || echo "missing packages:$missing (install them as root: apt-get install$missing)" >&2
    [ "$libc" = ok ] || echo "missing the board's C library (set it up as root: tools/board-libc.sh)" >&2
    exit 1
fi
if [ -n "$missing" ]; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi
[ "$libc" = ok ] || "$here/board-libc.sh"
