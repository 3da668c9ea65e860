#ifndef _EMU_LINUX_TIME_H
#define _EMU_LINUX_TIME_H

#include "types.h"

#define NSEC_PER_SEC  1000000000L
#define USEC_PER_SEC  1000000L
#define NSEC_PER_USEC 1000L

__KERNEL_API_BEGIN

struct timeval {
    time_t tv_sec;
    suseconds_t tv_usec;
};

struct timespec {
    time_t tv_sec;
    long tv_nsec;
};

/* Wall-clock time; the clock can be set, also backwards. */
void do_gettimeofday(struct timeval *tv);
/* Monotonic time since boot. */
void ktime_get_ts(struct timespec *ts);

__KERNEL_API_END

#endif
