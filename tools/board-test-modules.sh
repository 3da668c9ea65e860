#!/bin/sh
# board-test-modules.sh OUT [DRIVER_MODULES]: builds the test modules that have a Kbuild file
# (tests/modules/NAME/Kbuild) for the board's real kernel, with the kernel's own build against its
# prepared tree (build/ of BOARD_KERNEL, by default the shared tree beside the repository), into
# OUT/NAME.ko.
#
# One build of all of them, each in a directory of its own under OUT/src with a copy of its files,
# so that modpost resolves one module's symbols against another's. A Kbuild may ask for more files
# with a first line "# sources: PATH..." (directories or files of the repository: a directory's
# Kbuild arrives as Kbuild.NAME), and may name the repository as $(TOLM_ROOT). The symbol versions
# of tolm's exports come from tools/board-modules.sh's build into DRIVER_MODULES (by default
# build/board-modules), when it ran: against the same kit, as the kernel checks them. JOBS sets the
# build's jobs (one per CPU up to 8 by default).
set -eu
mkdir -p "$1"
out=$(cd "$1" && pwd)
case ${2:-} in
"") driver="" ;;
/*) driver=$2 ;;
*) driver=$(pwd)/$2 ;;
esac
cd "$(dirname "$0")/.."
root=$(pwd)
driver=${driver:-$root/build/board-modules}
kernel=${BOARD_KERNEL:-$root/../shared/board-linux-2.6.32}/build
src=$out/src
rm -rf "$src"
rm -f "$out"/*.ko
mkdir -p "$src"

copy_sources() {
    find "$1" -maxdepth 1 -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) \
        -exec cp {} "$2/" \;
}

names=""
for kbuild in tests/modules/*/Kbuild; do
    dir=$(dirname "$kbuild")
    name=$(basename "$dir")
    mkdir "$src/$name"
    for extra in $(sed -n '1s/^# sources://p' "$kbuild"); do
        if [ -d "$extra" ]; then
            copy_sources "$extra" "$src/$name"
            [ -f "$extra/Kbuild" ] && cp "$extra/Kbuild" "$src/$name/Kbuild.$(basename "$extra")"
        else
            cp "$extra" "$src/$name/"
        fi
    done
    copy_sources "$dir" "$src/$name"
    cp "$kbuild" "$src/$name/Kbuild"
    names="$names $name"
done
# The kernel's headers warn about themselves under GCC 12 (-Wattributes), in the modules' files and
# their .mod.c files alike.
{
    echo "subdir-ccflags-y := -Wno-attributes"
    for name in $names; do
        echo "obj-m += $name/"
    done
} >"$src/Kbuild"
extra=""
symvers=$driver/src/Module.symvers
[ -f "$symvers" ] && extra="KBUILD_EXTRA_SYMBOLS=$symvers"
jobs=${JOBS:-}
[ -n "$jobs" ] || { jobs=$(nproc 2>/dev/null || echo 2); [ "$jobs" -le 8 ] || jobs=8; }
make -s -j"$jobs" -C "$kernel" ARCH=mips CROSS_COMPILE=mips-linux-gnu- M="$src" TOLM_ROOT="$root" $extra \
    modules
for name in $names; do
    cp "$src/$name/$name.ko" "$out/"
done
