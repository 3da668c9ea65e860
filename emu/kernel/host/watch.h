#ifndef EMU_KERNEL_HOST_WATCH_H
#define EMU_KERNEL_HOST_WATCH_H

// What the soft-lockup watchdog needs of the host: the real clock it watches by (the board's own
// clock is virtual and stands still while kernel code runs), host thread identities, and the code
// address a thread is at, read from the registers a signal interrupts it with.

#include <cstdint>

namespace kernel::host
{

using ThreadId = unsigned long;

ThreadId this_thread();
// Milliseconds of the host's monotonic clock.
std::uint64_t real_time_ms();
void sleep_real_ms(unsigned ms);
// Interrupts the thread to read its program counter; null when the host cannot tell (no such
// thread, no answer within a second, or an architecture whose registers this does not know).
const void *code_address_of(ThreadId thread);
// The variable's value as a decimal number; false when it is unset or not one.
bool env_number(const char *name, unsigned long *value);

} // namespace kernel::host

#endif
