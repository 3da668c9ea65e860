#ifndef EMU_KERNEL_TIMER_H
#define EMU_KERNEL_TIMER_H

// The timer queue: pending timers in expiry order (by tick, then in the order they were armed).

#include <cstdint>

namespace kernel
{

// Runs, in timer context, every timer due at or before the tick.
void run_timers(std::uint64_t tick);
// Forgets every pending timer (at boot).
void timers_reset();

} // namespace kernel

#endif
