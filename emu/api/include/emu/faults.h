#ifndef EMU_API_FAULTS_H
#define EMU_API_FAULTS_H

// Injected failures: kmalloc returns null as if memory had run out; and the fault points of one
// module's code, counted and failed one at a time for fault sweeps.

#include <string>
#include <vector>

namespace emu
{

// The nth kmalloc from now fails (1: the next one); with a module name, the nth of that module's
// (kmalloc of the kernel itself: "kernel"). Several can be armed at once. Each injected failure
// logs "FAULT_INJECTION: forcing a failure." at level 5.
void fail_kmalloc_nth(unsigned long n, const std::string &module = "");
inline void fail_kmalloc_next(const std::string &module = "")
{
    fail_kmalloc_nth(1, module);
}
// Disarms every injection not yet fired.
void clear_kmalloc_failures();
// How many kmalloc calls failed by injection since boot.
unsigned long injected_kmalloc_failures();

// The fault points of a module's code: each kmalloc it makes, each user copy it makes
// (copy_to_user, copy_from_user, clear_user, of one byte or more) and each interruptible sleep it
// puts a process in (down_interruptible, interruptible_sleep_on ...).
struct FaultPoint {
    enum Kind { kmalloc, user_copy, sleep } kind;
    std::string routine;  // "kmalloc", "copy_to_user", "down_interruptible" ...
    std::string location; // the module's code that called it: "tolm.ko+0x1a4"
};
// From now on counts the points that the named module's code passes; the one numbered fail_at
// (1: the first) fails: the allocation returns null, the copy faults at its first byte, or a
// caught signal without SA_RESTART (SIGUSR2, whose handler this installs) arrives as the process
// goes to sleep there. fail_at 0 only counts.
void watch_fault_points(const std::string &module, unsigned long fail_at = 0);
// Counting ends; what was counted stays listed.
void stop_watching_fault_points();
// The points passed since watch_fault_points, in order.
std::vector<FaultPoint> fault_points_passed();

} // namespace emu

#endif
