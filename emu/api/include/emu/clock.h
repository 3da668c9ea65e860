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

// Time passes in ticks (10 ms each), straight from one tick with a timer due to the next: before
// each such tick the board settles (emu::settle()), then the tick runs the timers that came due,
// in timer context, in expiry order; the tasks they wake run before the next tick. Ticks with
// nothing due cost nothing, so a long advance costs the timers it passes.
void advance_ticks(std::uint64_t ticks);
void advance_ms(std::uint64_t ms);
void advance_ns(std::uint64_t ns);

unsigned long jiffies();
ClockTime monotonic();
ClockTime wall_clock();
// Sets the wall clock (do_gettimeofday) as settimeofday does: 0, or -EINVAL for a time before the
// epoch, beyond the board's 32-bit time_t, or usec outside [0, 1000000). The monotonic clock and
// jiffies are not affected.
int set_wall_clock(std::int64_t sec, std::int64_t usec);

} // namespace emu

#endif
