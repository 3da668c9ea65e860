/*
 * Lets a caller inject kmalloc failures and watch fault points, by forwarding to the slab and
 * fault-point code, which hold the state. Only the list of passed points is converted here, from
 * the kernel's records to the public type.
 */
#include <emu/faults.h>
#include "kernel/fault_points.h"
#include "mm/slab.h"

namespace emu
{

void fail_kmalloc_nth(unsigned long n, const std::string &module)
{
    kernel::slab_fail_nth(n, module);
}

void clear_kmalloc_failures()
{
    kernel::slab_clear_failures();
}

unsigned long injected_kmalloc_failures()
{
    return kernel::slab_injected_failures();
}

void watch_fault_points(const std::string &module, unsigned long fail_at)
{
    kernel::fault_points_watch(module, fail_at);
}

void stop_watching_fault_points()
{
    kernel::fault_points_stop();
}

std::vector<FaultPoint> fault_points_passed()
{
    std::vector<FaultPoint> out;
    for (const kernel::PassedFaultPoint &p : kernel::fault_points_passed()) {
        // The last branch is a catch-all: a kind that is neither kmalloc nor sleep is reported as
        // user_copy.
        FaultPoint::Kind kind = p.kind == kernel::FaultPointKind::kmalloc ? FaultPoint::kmalloc
                                : p.kind == kernel::FaultPointKind::sleep ? FaultPoint::sleep
                                                                          : FaultPoint::user_copy;
        out.push_back(FaultPoint{kind, p.routine, p.location});
    }
    return out;
}

} // namespace emu
