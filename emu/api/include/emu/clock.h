#ifndef EMU_API_CLOCK_H
#define EMU_API_CLOCK_H

// Virtual time of the board: it moves only when advanced. jiffies count at HZ 100 from the
// kernel's initial value; the monotonic clock starts at 0 at boot; the wall clock starts at the
// epoch (the board has no battery clock) and can be set, also backwards.

#include <cstdint>

namespace emu
{

struct ClockTime {
    std::int64_t sec;
    std::int64_t nsec;
};

// Time passes tick by tick (10 ms each). Before each tick the board settles (emu::settle()), then
// the tick runs the timers that came due, in timer context, in expiry order; the tasks they wake
// run before the next tick.
void advance_ticks(unsigned long ticks);
void advance_ms(unsigned long ms);
void advance_ns(std::uint64_t ns);

unsigned long jiffies();
ClockTime monotonic();
ClockTime wall_clock();
// Sets the wall clock (do_gettimeofday); the monotonic clock and jiffies are not affected.
void set_wall_clock(std::int64_t sec, std::int64_t usec);

} // namespace emu

#endif
