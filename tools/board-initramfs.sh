#!/bin/sh
# board-initramfs.sh OUT RUNNER MODULES_DIR SCENARIO_ROOT SCENARIO...
# Builds the board's initramfs OUT (gzip'd newc cpio) for a run of the scenario runner: RUNNER as
# /init, every .ko of MODULES_DIR (debug sections stripped) in /boardrun/modules, the scenarios
# (paths relative to SCENARIO_ROOT) in /boardrun/scenarios with their list, and /board, the
# scenarios' root, with /dev (console, null, tty) and /proc. Needs no root: the device nodes are
# written into the archive directly.
set -eu
out=$1 runner=$2 modules=$3 root=$4
shift 4
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

mkdir -p "$stage/boardrun/modules" "$stage/boardrun/scenarios" "$stage/board/proc"
cp "$runner" "$stage/init"
for ko in "$modules"/*.ko; do
    [ -e "$ko" ] || continue
    mips-linux-gnu-strip --strip-debug -o "$stage/boardrun/modules/$(basename "$ko")" "$ko"
done
: > "$stage/boardrun/scenarios.list"
for s in "$@"; do
    mkdir -p "$stage/boardrun/scenarios/$(dirname "$s")"
    cp "$root/$s" "$stage/boardrun/scenarios/$s"
    echo "$s" >> "$stage/boardrun/scenarios.list"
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
    entry board $((0040755)) 0 0
    entry board/dev $((0040755)) 0 0
    entry board/dev/console $((0020600)) 5 1
    entry board/dev/null $((0020666)) 1 3
    entry board/dev/tty $((0020666)) 5 0
    entry 'TRAILER!!!' 0 0 0
} > "$stage.nodes"
(cd "$stage" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort | cpio -o -H newc -R 0:0 --quiet) \
    > "$stage.files"
cat "$stage.nodes" "$stage.files" | gzip -9 > "$out"
rm -f "$stage.nodes" "$stage.files"
