#!/bin/sh
# Installs the Debian packages the build needs that are missing (as root, with apt-get). Give
# "host" to install only what the host target needs.
set -eu
packages="cmake ninja-build g++ googletest libbenchmark-dev libedit-dev llvm-14-tools clang-format git"
if [ "${1:-all}" != host ]; then
    # The board's real kernel: its module build (make) and QEMU's MIPS Malta board with an
    # initramfs (cpio).
    packages="$packages g++-mips-linux-gnu qemu-user qemu-system-mips cpio make"
fi
missing=""
for p in $packages; do
    dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -n "$missing" ] || exit 0
if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages:$missing (install them as root: apt-get install$missing)" >&2
    exit 1
fi
apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
