#ifndef EMU_KERNEL_TIME_H
#define EMU_KERNEL_TIME_H

// The board's virtual clocks. jiffies is the kernel's variable (linux/jiffies.h); ticks count from
// boot without wrapping, for the timer queue.

#include <cstdint>

namespace kernel
{

constexpr std::uint64_t nsec_per_tick = 10'000'000; // HZ 100

std::uint64_t ticks_since_boot();
void time_reset();

} // namespace kernel

#endif
