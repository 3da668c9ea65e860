#ifndef EMU_KERNEL_TIMER_H
#define EMU_KERNEL_TIMER_H

// The timer queue: pending timers in expiry order (by tick, then in the order they were armed).

#include <cstdint>
#include <vector>

namespace kernel
{

struct timer_list;

// Runs, in timer context, every timer due at or before the tick.
void run_timers(std::uint64_t tick);
// The tick the first pending timer is due at, or UINT64_MAX when none is pending.
std::uint64_t next_timer_tick();
// The pending timers themselves, in expiry order.
std::vector<struct timer_list *> armed_timers();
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
