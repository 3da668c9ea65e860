#!/bin/sh
# board-initramfs.sh OUT INIT MODULES_DIR
# Builds the board's initramfs OUT (gzip'd newc cpio) for a program that is its own /init (the
# stress: tools/board-stress.sh): INIT as /init, every .ko of MODULES_DIR (debug sections stripped)
# in /modules, and /dev with its console. Needs no root: the device node is written into the
# archive directly.
set -eu
if [ $# -ne 3 ]; then
    sed -n '2,6s/^# \{0,1\}//p' "$0" >&2
    exit 2
fi
out=$1 init=$2 modules=$3
stage=$(mktemp -d)
trap 'rm -rf "$stage" "$stage.nodes" "$stage.files"' EXIT

mkdir -p "$stage/modules"
cp "$init" "$stage/init"
for ko in "$modules"/*.ko; do
    [ -e "$ko" ] || continue
    mips-linux-gnu-strip --strip-debug -o "$stage/modules/$(basename "$ko")" "$ko"
done

# A newc entry with no data: NAME MODE MAJOR MINOR (of the device a node is).
entry() {
    namesize=$((${#1} + 1))
    printf '070701%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%s\0' \
        "$ino" "$2" 0 0 1 0 0 0 0 "$3" "$4" "$namesize" 0 "$1"
    # The header (110 bytes) and the name are padded to a multiple of four.
    head -c $(((4 - (110 + namesize) % 4) % 4)) /dev/zero
    ino=$((ino + 1))
}
ino=1
{
    entry dev $((0040755)) 0 0
    entry dev/console $((0020600)) 5 1
    entry 'TRAILER!!!' 0 0 0
} > "$stage.nodes"
(cd "$stage" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort | cpio -o -H newc -R 0:0 --quiet) \
    > "$stage.files"
cat "$stage.nodes" "$stage.files" | gzip -9 > "$out"
