#ifndef EMU_KERNEL_TIMEOUT_H
#define EMU_KERNEL_TIMEOUT_H

// schedule_timeout without the atomic-context check, for kernel routines that made their own:
// sleeps in the current state until woken or timeout jiffies passed; the jiffies left.

namespace kernel
{

long sleep_timeout(long timeout);

} // namespace kernel

#endif
