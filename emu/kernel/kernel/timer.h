#ifndef EMU_KERNEL_TIMER_H
#define EMU_KERNEL_TIMER_H

// The timer queue: pending timers in expiry order (by tick, then in the order they were armed).

#include <cstdint>
#include <vector>

namespace kernel
{

// Runs, in timer context, every timer due at or before the tick.
void run_timers(std::uint64_t tick);
// Forgets every pending timer (at boot).
void timers_reset();

struct PendingTimer {
    unsigned long expires;
    // How often it has run since its last init_timer.
    unsigned long fired;
    void (*function)(unsigned long);
};

// The pending timers in the order they will run.
std::vector<PendingTimer> pending_timers();

} // namespace kernel

#endif
