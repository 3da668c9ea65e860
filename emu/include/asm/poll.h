#ifndef _EMU_ASM_POLL_H
#define _EMU_ASM_POLL_H

#include "../linux/compiler.h"

/* Poll bits of the board (MIPS); they replace any the host's headers brought. */
#undef POLLIN
#define POLLIN 0x0001
#undef POLLPRI
#define POLLPRI 0x0002
#undef POLLOUT
#define POLLOUT 0x0004
#undef POLLERR
#define POLLERR 0x0008
#undef POLLHUP
#define POLLHUP 0x0010
#undef POLLNVAL
#define POLLNVAL 0x0020
#undef POLLRDNORM
#define POLLRDNORM 0x0040
#undef POLLRDBAND
#define POLLRDBAND 0x0080
#undef POLLWRNORM
#define POLLWRNORM POLLOUT
#undef POLLWRBAND
#define POLLWRBAND 0x0100
#undef POLLMSG
#define POLLMSG 0x0400
#undef POLLREMOVE
#define POLLREMOVE 0x1000
#undef POLLRDHUP
#define POLLRDHUP 0x2000

__KERNEL_API_BEGIN

/* An entry of the array poll(2) takes from user memory: 8 bytes, native byte order. */
struct pollfd {
    int fd;
    short events;
    short revents;
};

__KERNEL_API_END

#endif
