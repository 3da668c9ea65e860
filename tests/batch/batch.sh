#!/bin/sh
# batch.sh FILECHECK OUT CONSOLE...: a batch on the emulated board. The board is put back between
# two scripts (modules unloaded, one using another; a blocked process killed; the tree emptied);
# a script that leaves a module loaded ends the boot, is named with it, and the script after it
# runs on a fresh board.
set -eu
cd "$(dirname "$0")"
filecheck=$1 out=$2
shift 2
rm -rf "$out"
report=$("$@" --batch "$out" leaves-things.tsh finds-a-clean-board.tsh leaves-a-module.tsh \
    after-a-reboot.tsh 2>&1) || { printf '%s\n' "$report"; exit 1; }
fail() {
    printf '%s\n' "$report"
    echo "batch: $1" >&2
    exit 1
}
for s in leaves-things finds-a-clean-board leaves-a-module after-a-reboot; do
    [ "$(cat "$out/$s.status" 2>/dev/null)" = 0 ] || fail "$s did not end with status 0"
    "$filecheck" --input-file="$out/$s.out" "$s.tsh" || fail "$s's output"
done
expected="tolmsh: leaves-a-module.tsh left the board unclean (boot 1):
    module 'permanent' stays loaded"
[ "$report" = "$expected" ] || fail "the unclean script is not named with what it left"
