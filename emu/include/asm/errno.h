#ifndef _EMU_ASM_ERRNO_H
#define _EMU_ASM_ERRNO_H

#include "../linux/compiler.h"

/* Error numbers of the board (MIPS). */
enum {
#define BOARD_ERRNO(name, number, text) name = number,
#define BOARD_ERRNO_ALIAS(name, same)   name = same,
#include "errno.def"
#undef BOARD_ERRNO
#undef BOARD_ERRNO_ALIAS
};

#endif
