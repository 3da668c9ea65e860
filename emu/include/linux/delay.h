#ifndef _EMU_LINUX_DELAY_H
#define _EMU_LINUX_DELAY_H

#include "types.h"

__KERNEL_API_BEGIN

/* Sleeps for at least the given time (virtual time: it passes only when the clock is advanced). */
void msleep(unsigned int msecs);

__KERNEL_API_END

#endif
