#!/bin/sh
# Formats every C and C++ source of the repository with its .clang-format; --check only reports.
set -eu
cd "$(dirname "$0")/.."
files=$(git ls-files '*.c' '*.h' '*.cpp' '*.hpp')
[ -n "$files" ] || exit 0
if [ "${1:-}" = "--check" ]; then
    exec clang-format --dry-run -Werror $files
fi
exec clang-format -i $files
