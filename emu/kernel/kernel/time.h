#ifndef EMU_KERNEL_TIME_H
#define EMU_KERNEL_TIME_H

// The board's virtual clocks. jiffies is the kernel's variable (linux/jiffies.h); ticks count from
// boot without wrapping, for the timer queue.

#include <cstdint>

#include <emu/clock.h>

namespace kernel
{

constexpr std::uint64_t nsec_per_tick = 10'000'000; // HZ 100

std::uint64_t ticks_since_boot();
void time_reset();

// The clocks as the host drives and reads them (emu/clock.h).
void clock_advance_ns(std::uint64_t ns);
void clock_advance_ticks(unsigned long ticks);
unsigned long clock_jiffies();
emu::ClockTime clock_monotonic();
emu::ClockTime clock_wall();
void clock_set_wall(std::int64_t sec, std::int64_t usec);

} // namespace kernel

#endif
