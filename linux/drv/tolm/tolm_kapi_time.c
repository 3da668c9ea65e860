/*
 * Reads the kernel's clocks and tick counter, copying times field by field so that no kernel time
 * type crosses the interface.
 */
#include <linux/jiffies.h>
#include <linux/time.h>
#include <linux/ktime.h>

#include "tolm_kapi.h"

void tolm_k_do_gettimeofday(struct tolm_k_timeval *tv)
{
    struct timeval now;

    do_gettimeofday(&now);
    tv->tv_sec = now.tv_sec;
    tv->tv_usec = now.tv_usec;
}

/* Monotonic time, which does not jump when the wall clock is set. */
void tolm_k_ktime_get_ts(struct tolm_k_timespec *ts)
{
    struct timespec now;

    ktime_get_ts(&now);
    ts->tv_sec = now.tv_sec;
    ts->tv_nsec = now.tv_nsec;
}

unsigned long tolm_k_jiffies(void)
{
    return jiffies;
}

unsigned long tolm_k_msecs_to_jiffies(unsigned int msecs)
{
    return msecs_to_jiffies(msecs);
}
