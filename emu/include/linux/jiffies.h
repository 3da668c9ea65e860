#ifndef _EMU_LINUX_JIFFIES_H
#define _EMU_LINUX_JIFFIES_H

#include "types.h"

#define HZ 100
/* Five minutes before the 32-bit wrap, so that wrap bugs show up early on the board. */
#define INITIAL_JIFFIES ((unsigned long)(unsigned int)(-300 * HZ))

/* The longest timeout a jiffies count can express without ambiguity. */
#define MAX_JIFFY_OFFSET ((((long)(~0UL >> 1)) >> 1) - 1)

#define time_after(a, b)     ((long)((b) - (a)) < 0)
#define time_before(a, b)    time_after(b, a)
#define time_after_eq(a, b)  ((long)((a) - (b)) >= 0)
#define time_before_eq(a, b) time_after_eq(b, a)

__KERNEL_API_BEGIN

extern volatile unsigned long jiffies;

unsigned long msecs_to_jiffies(const unsigned int m);
unsigned int jiffies_to_msecs(const unsigned long j);

__KERNEL_API_END

#endif
