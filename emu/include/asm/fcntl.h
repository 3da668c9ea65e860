#ifndef _EMU_ASM_FCNTL_H
#define _EMU_ASM_FCNTL_H

#include "../linux/compiler.h"

/* Open flags of the board (MIPS). */
enum {
#define BOARD_OPEN_FLAG(name, value)      name = value,
#define BOARD_OPEN_FLAG_ALIAS(name, same) name = same,
#include "fcntl.def"
#undef BOARD_OPEN_FLAG
#undef BOARD_OPEN_FLAG_ALIAS
};

#endif
