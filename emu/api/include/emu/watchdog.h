#ifndef EMU_API_WATCHDOG_H
#define EMU_API_WATCHDOG_H

// The kernel's soft-lockup watchdog, as the host sees it. Kernel code that keeps the CPU for
// a limit of seconds of real time (5, or TOLM_SOFTLOCKUP_THRESH's; 0: no watch) without sleeping or
// returning is reported in the kernel log as the board reports it ("BUG: soft lockup - CPU#0 stuck
// for 5s! [sh:1]", the modules, where the code is), counted as a bug report. From then on, while
// that code keeps the CPU, nothing else on the board can run: settle() returns at once, and
// anything else that needs the CPU (a system call, a tick, shutdown) waits for ever.

#include <functional>
#include <optional>
#include <string>

#include <emu/process.h>

namespace emu
{

struct CpuStuck {
    Pid pid;              // the task whose kernel code holds the CPU (0: a timer or interrupt)
    std::string name;     // its name
    unsigned long report; // the watchdog's reports so far, this one included
};

// The limit in seconds (0: no watch).
unsigned long softlockup_thresh();
void set_softlockup_thresh(unsigned long seconds);

// The task reported stuck, while its code still holds the CPU; nothing otherwise.
std::optional<CpuStuck> cpu_stuck();
// Runs fn on the watchdog's own thread after each report, once the report is in the log: for a
// host program whose own thread may be the stuck one.
void on_cpu_stuck(std::function<void()> fn);

} // namespace emu

#endif
