/*
 * Forwards the public clock calls to the kernel's clock and keeps no state here.
 */
#include <emu/clock.h>
#include "kernel/time.h"

namespace emu
{

void advance_ns(std::uint64_t ns)
{
    kernel::clock_advance_ns(ns);
}

void advance_ticks(unsigned long ticks)
{
    kernel::clock_advance_ticks(ticks);
}

void advance_ms(unsigned long ms)
{
    // Widened before multiplying: 5000 ms is 5,000,000,000 ns, too big for a 32-bit unsigned long.
    kernel::clock_advance_ns(static_cast<std::uint64_t>(ms) * 1'000'000);
}

unsigned long jiffies()
{
    return kernel::clock_jiffies();
}

ClockTime monotonic()
{
    return kernel::clock_monotonic();
}

ClockTime wall_clock()
{
    return kernel::clock_wall();
}

void set_wall_clock(std::int64_t sec, std::int64_t usec)
{
    kernel::clock_set_wall(sec, usec);
}

} // namespace emu
