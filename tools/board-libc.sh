#!/bin/sh
# board-libc.sh [--prefix | --check]: sets up the C library of board programs, musl built for
# mips-linux-gnu from the distribution's source package, in PREFIX ($BOARD_LIBC, by default
# /usr/local/mips-linux-musl). --prefix prints PREFIX; --check exits 0 when the library is there.
#
# Why musl: the distribution's glibc is built for kernels from 3.2 on, and the board runs 2.6.32
# (its dynamic loader refuses the kernel; statically linked, fstat fails with EINVAL). musl keeps
# to the system calls 2.6.32 has. The distribution packages musl for no big-endian MIPS, so it is
# built here from its source package, fetched with apt-get through a private apt state of
# deb-src lines: the machine's own apt configuration is left as it is. JOBS sets the build's jobs
# (one per CPU up to 6 by default).
set -eu
prefix=${BOARD_LIBC:-/usr/local/mips-linux-musl}
case "${1:-}" in
--prefix)
    echo "$prefix"
    exit 0
    ;;
--check)
    [ -f "$prefix/lib/libc.a" ] && [ -f "$prefix/lib/musl-gcc.specs" ]
    exit
    ;;
"") ;;
*)
    echo "usage: board-libc.sh [--prefix | --check]" >&2
    exit 2
    ;;
esac
[ ! -f "$prefix/lib/libc.a" ] || exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/apt/parts" "$work/apt/lists/partial" "$work/apt/cache" "$work/src"
# The suite the machine's own sources name, so that the source matches its packages.
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
cat >"$work/apt/parts/source.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
apt="apt-get -q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=$work/apt/parts
     -o Dir::State::Lists=$work/apt/lists -o Dir::Cache=$work/apt/cache
     -o APT::Sandbox::User=root"
echo "board-libc: fetching musl's source package ($suite)"
$apt update >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
(cd "$work/src" && $apt source musl) >>"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
dir=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'musl-*' | head -n 1)
[ -n "$dir" ] || { echo "board-libc: no source tree in musl's package" >&2; exit 1; }

echo "board-libc: building $(basename "$dir") for mips-linux-gnu into $prefix"
jobs=${JOBS:-}
[ -n "$jobs" ] || { jobs=$(nproc 2>/dev/null || echo 2); [ "$jobs" -le 6 ] || jobs=6; }
(
    cd "$dir"
    ./configure --prefix="$prefix" --target=mips-linux-gnu --disable-shared \
        CC=mips-linux-gnu-gcc CROSS_COMPILE=mips-linux-gnu- &&
        make -j"$jobs" &&
        make install
) >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log" >&2; exit 1; }
echo "board-libc: $prefix"
