#ifndef EMU_KERNEL_HOST_PARK_H
#define EMU_KERNEL_HOST_PARK_H

// Parking a host thread on a word (the host's futex) and spinning politely.

#include <atomic>
#include <cstdint>

namespace kernel::host
{

// Sleeps while word holds expected; may return early without a change.
void park(std::atomic<std::uint32_t> &word, std::uint32_t expected);
// Wakes the thread parked on word, if one is.
void unpark(std::atomic<std::uint32_t> &word);
// One step of a spin: the processor may give its resources to another thread meanwhile.
void spin_pause();

} // namespace kernel::host

#endif
