#ifndef _EMU_ASM_POLL_H
#define _EMU_ASM_POLL_H

#include "../linux/compiler.h"

/* Poll bits of the board (MIPS). */
enum {
#define BOARD_POLL(name, value)      name = value,
#define BOARD_POLL_ALIAS(name, same) name = same,
#include "poll.def"
#undef BOARD_POLL
#undef BOARD_POLL_ALIAS
};

__KERNEL_API_BEGIN

/* An entry of the array poll(2) takes from user memory: 8 bytes, native byte order. */
struct pollfd {
    int fd;
    short events;
    short revents;
};

__KERNEL_API_END

#endif
