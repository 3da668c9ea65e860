#ifndef EMU_API_TIMERS_H
#define EMU_API_TIMERS_H

// The kernel's pending timers, as a console lists them.

#include <string>
#include <vector>

namespace emu
{

struct PendingTimer {
    unsigned long expires; // in jiffies
    unsigned long fired;   // expiries since the timer's last init_timer
    std::string module;    // of the expiry function: a module's name, "vmlinux" for the kernel
    std::string function;  // the expiry function's name, or "0x" and its offset when unknown
};

// In the order they will run: by expiry, then in the order they were armed.
std::vector<PendingTimer> pending_timers();

} // namespace emu

#endif
