#ifndef EMU_KERNEL_FAULT_POINTS_H
#define EMU_KERNEL_FAULT_POINTS_H

// The places where one module's code can meet a failure (its kmallocs, its user copies, the
// interruptible sleeps it puts a process in), counted as they are passed, and the failing of
// exactly the nth of them, for fault sweeps (<emu/faults.h>).

#include <string>
#include <vector>

namespace kernel
{

struct module;

enum class FaultPointKind {
    kmalloc,
    user_copy,
    sleep,
};

struct PassedFaultPoint {
    FaultPointKind kind;
    std::string routine;  // "kmalloc", "copy_to_user", "down_interruptible" ...
    std::string location; // the calling code: "tolm.ko+0x1a4"
};

// Counts the points of the named module from now on; the point numbered fail_at (1: the first)
// fails, none when 0.
void fault_points_watch(const std::string &module, unsigned long fail_at);
void fault_points_stop();
std::vector<PassedFaultPoint> fault_points_passed();
// Whether some module's points are watched: the cheap test that spares an unwatched point finding
// its caller's module.
bool fault_points_watching();

// At a point of a kmalloc or a user copy made by owner's code: true when this one is to fail.
bool fault_point(FaultPointKind kind, const struct module *owner, const char *routine,
                 const void *caller);
// Before the current task sleeps interruptibly in routine, called from caller: when this point
// fails, a caught signal (a handler without SA_RESTART) becomes pending for the process, so the
// sleep ends at once as if the signal had come while it slept.
void fault_point_sleep(const char *routine, const void *caller);

} // namespace kernel

#endif
