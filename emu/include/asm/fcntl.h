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

/* fcntl's commands and the descriptor flag. */
enum {
#define BOARD_FCNTL(name, value)   name = value,
#define BOARD_FD_FLAG(name, value) name = value,
#include "fcntl_cmd.def"
#undef BOARD_FCNTL
#undef BOARD_FD_FLAG
};

#endif
