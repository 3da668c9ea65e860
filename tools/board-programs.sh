#!/bin/sh
# board-programs.sh [OUT]: builds the board tools of tolm (linux/tools/tolm) static for the board,
# with cmake/board-programs.cmake, into OUT (build/board-programs unless given); each tool is then
# OUT/NAME, for tools/board-run.sh. JOBS sets the build's jobs (4 by default).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/board-programs}
cmake -S "$root/linux/tools/tolm" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/board-programs.cmake" >/dev/null
cmake --build "$out" -j "${JOBS:-4}"
