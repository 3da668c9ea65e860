#ifndef EMU_KERNEL_SOFTLOCKUP_H
#define EMU_KERNEL_SOFTLOCKUP_H

// The soft-lockup watchdog: kernel code that keeps the CPU too long without giving it up (no
// sleep, no return to user mode, no hand-over) is reported as 2.6.32 reports it, once per stuck
// spell: "BUG: soft lockup - CPU#0 stuck for 5s! [sh:1]", the modules linked in, and where the
// code is (epc). The watch is real time, on a host thread of its own: the board's clock is virtual
// and stands still meanwhile. The limit, in seconds (0 switches the watch off), is 5 unless
// TOLM_SOFTLOCKUP_THRESH says otherwise, and can be changed at any time.

#include <functional>
#include <optional>
#include <string>

#include "linux/types.h"

namespace kernel
{

struct CpuStuck {
    pid_t pid;
    std::string comm;
    unsigned long report; // the watchdog's reports so far, this one included
};

// Starts the watch, once per program (the boot does).
void softlockup_start();
unsigned long softlockup_thresh();
void softlockup_set_thresh(unsigned long seconds);
// The task whose code holds the CPU since its report, while it still does.
std::optional<CpuStuck> softlockup_stuck();
// Runs on the watchdog's thread after each report, the CPU still held by the stuck code.
void softlockup_on_report(std::function<void()> fn);

} // namespace kernel

#endif
