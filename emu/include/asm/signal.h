#ifndef _EMU_ASM_SIGNAL_H
#define _EMU_ASM_SIGNAL_H

#include "../linux/compiler.h"

/* Signal numbers and flags of the board (MIPS). */
enum {
#define BOARD_SIGNAL(name, number)         name = number,
#define BOARD_SIGNAL_CONSTANT(name, value) name = value,
#include "signal.def"
#undef BOARD_SIGNAL
#undef BOARD_SIGNAL_CONSTANT
};

#endif
