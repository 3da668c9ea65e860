#ifndef EMU_KERNEL_TIMER_H
#define EMU_KERNEL_TIMER_H

// The timer queue: pending timers in expiry order (by tick, then in the order they were armed).

#include <cstdint>
#include <vector>

#include "linux/timer.h"

namespace kernel
{

// Runs, in timer context, every timer due at or before the tick.
void run_timers(std::uint64_t tick);
// The tick the first pending timer is due at, or UINT64_MAX when none is pending.
std::uint64_t next_timer_tick();
// The pending timers, in expiry order.
std::vector<struct timer_list *> pending_timers();
// Forgets every pending timer (at boot).
void timers_reset();

} // namespace kernel

#endif
