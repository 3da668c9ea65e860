#ifndef EMU_KERNEL_POLL_H
#define EMU_KERNEL_POLL_H

// poll(2): poll tables that put the caller on the queues a file's poll names, and the wait for a
// wake-up, the timeout (virtual time, in jiffies) or a signal.

#include "linux/poll.h"

namespace kernel
{

struct PollTimeout {
    enum Kind { none, zero, until } kind = none; // no limit, no wait, or until end (jiffies)
    unsigned long end = 0;
};

// The timeout of a poll(2) of timeout_ms milliseconds that starts now: negative waits without
// limit.
PollTimeout poll_timeout_from_ms(long timeout_ms);

// The whole call on the pollfd array at ufds: the number of entries with events, 0 when the timeout
// passed, -EINVAL (nfds above the descriptor limit), -EFAULT, or -ERESTARTNOHAND when a signal came
// first (the restarted call keeps the same timeout, so it waits only for what is left).
long do_sys_poll(unsigned long ufds, unsigned int nfds, const PollTimeout &timeout);

} // namespace kernel

#endif
