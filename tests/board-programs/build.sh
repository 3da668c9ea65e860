#!/bin/sh
# build.sh OUT: what the board-program tests run on the real kernel: the modules for its kit
# (BOARD_KERNEL) in OUT/modules, and in OUT/programs the board tools, the examples (examples/)
# and the test programs of this directory, static for the board.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=$1
"$root/tools/board-modules.sh" "$out/modules" >"$out.modules.log" 2>&1 ||
    { cat "$out.modules.log" >&2; exit 1; }
"$root/tools/board-programs.sh" "$out/programs"
for src in "$here"/*.c "$root"/examples/*.c; do
    name=$(basename "$src" .c)
    [ "$name" != header_user ] || continue
    "$root/tools/board-cc" -O2 -Wall -Wextra -Werror -I"$root/linux/drv/tolm" \
        -o "$out/programs/$name" "$src"
done
