#ifndef TOLMSH_BOARD_EMULATION_H
#define TOLMSH_BOARD_EMULATION_H

// What only the emulated board can do, Board::emulated() gives it: time that moves only when
// told, failures injected into the kernel's allocations and into a module's fault points, and
// user memory whose every access waits until the console resolves it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board/board.h"

namespace tolmsh
{

struct PendingTimer {
    unsigned long expires; // in jiffies
    unsigned long fired;   // expiries since the timer's last init_timer
    std::string module;    // of the expiry function: a module's name, "vmlinux" for the kernel
    std::string function;  // the expiry function's name, or "0x" and its offset when unknown
};

struct UserFault {
    Pid pid;
    UserAddr addr; // the first byte the copy touched
    bool write;    // the kernel was writing to user memory
};

struct FaultPoint {
    enum Kind { kmalloc, user_copy, sleep } kind;
    std::string routine;  // "kmalloc", "copy_to_user", "down_interruptible" ...
    std::string location; // the module's code that called it: "tolm.ko+0x1a4"
};

class Emulation
{
  public:
    virtual ~Emulation() = default;

    // --- Virtual time: jiffies at HZ 100; the board settles before each tick that has a timer due
    virtual void advance_ticks(std::uint64_t ticks) = 0;
    virtual void advance_ns(std::uint64_t ns) = 0;
    virtual unsigned long jiffies() = 0;
    virtual ClockTime monotonic() = 0;
    // As settimeofday: 0, or -EINVAL (before the epoch, past the 32-bit time_t, bad usec).
    virtual int set_wall_clock(std::int64_t sec, std::int64_t usec) = 0;
    // In the order they will run.
    virtual std::vector<PendingTimer> pending_timers() = 0;

    // --- Injected kmalloc failures
    // The nth kmalloc from now fails (1: the next); with a module name, the nth of its own.
    virtual void fail_kmalloc_nth(unsigned long n, const std::string &module) = 0;
    virtual void clear_kmalloc_failures() = 0;

    // --- Fault points of a module's code (kmalloc, user copies, interruptible sleeps)
    // Counts the points the module's code passes from now on; the one numbered fail_at (1: the
    // first) fails; 0 only counts.
    virtual void watch_fault_points(const std::string &module, unsigned long fail_at) = 0;
    virtual void stop_watching_fault_points() = 0;
    // The points passed since watch_fault_points, in order.
    virtual std::vector<FaultPoint> fault_points_passed() = 0;

    // --- User faults
    // The mapped pages of the range become missing: a kernel copy touching one waits there,
    // uninterruptibly, until resolved. 0 or -EINVAL, -ENOMEM, -ESRCH.
    virtual int register_user_faults(Pid pid, UserAddr addr, std::size_t len) = 0;
    // Faults waiting, in the order they happened.
    virtual std::vector<UserFault> pending_user_faults() = 0;
    // Maps the missing page holding addr with contents (zeros after them) and lets its copies go
    // on: 0, -EINVAL (over a page), -ENOENT (not missing), -ESRCH.
    virtual int resolve_user_fault(Pid pid, UserAddr addr, const std::string &contents) = 0;
    // The copies waiting on that page stop there; it stays missing: 0, -ENOENT, -ESRCH.
    virtual int fail_user_fault(Pid pid, UserAddr addr) = 0;

    // --- The console's own thread runs kernel code (ticks, timers): it may be the stuck one
    // Runs fn on the watchdog's own thread after each soft-lockup report, once it is in the log.
    virtual void on_cpu_stuck(std::function<void()> fn) = 0;
};

} // namespace tolmsh

#endif
