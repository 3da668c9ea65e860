#ifndef _EMU_ASM_STAT_H
#define _EMU_ASM_STAT_H

#include "../linux/compiler.h"
#include "../linux/types.h"

__KERNEL_API_BEGIN

/*
 * What fstat64 and stat64 hand user space on the board (MIPS o32): the device numbers in the
 * encoding mknod takes (major in bits 8-19), times in seconds and nanoseconds. The fields have no
 * st_ prefix: the host C library that the emulated kernel's own code sees has macros of those
 * names (st_atime).
 */
struct stat64 {
#define BOARD_STAT64_FIELD(type, name) type name;
#define BOARD_STAT64_PAD(name, n)      u32 name[n];
#include "stat64.def"
#undef BOARD_STAT64_FIELD
#undef BOARD_STAT64_PAD
};

__KERNEL_API_END

#endif
