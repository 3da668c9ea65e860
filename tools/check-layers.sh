#!/bin/sh
# The layers of the emulated kernel as its sources include them. A kernel file (emu/kernel and the
# sources of emu/api, which work inside the kernel) includes no C library header: the kernel API
# defines names of its own with the board's values, and what the kernel needs of the host is in
# its host layer (emu/kernel/host), which in turn includes no kernel API header.
# Usage: tools/check-layers.sh [SOURCE_ROOT]
set -eu
root=${1:-$(dirname "$0")/..}
cd "$root"
status=0

c_library='<(([a-z0-9_]+/)*[a-z0-9_]+\.h|c(assert|ctype|errno|fenv|float|inttypes|iso646|limits|locale|math|setjmp|signal|stdarg|stdbool|stdio|stdlib|string|tgmath|time|uchar|wchar|wctype))>'

kernel_files=$(find emu/kernel emu/api -path emu/kernel/host -prune -o \
    \( -name '*.cpp' -o -name '*.h' \) -print 2>/dev/null | grep -v '^emu/api/include/' || true)
for f in $kernel_files; do
    if grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*$c_library" "$f" |
        grep -v '<emu/' | sed "s|^|$f:|" | grep .; then
        status=1
    fi
done

host_layer=$(find emu/kernel/host \( -name '*.cpp' -o -name '*.h' \) -print 2>/dev/null || true)
for f in $host_layer; do
    if grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(linux|asm)/' "$f" | sed "s|^|$f:|" |
        grep .; then
        status=1
    fi
done

[ $status -eq 0 ] || echo "kernel files include C library headers, or the host layer the kernel API" >&2
exit $status
