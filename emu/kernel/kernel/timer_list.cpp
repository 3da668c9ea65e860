/*
 * Gives the host a snapshot of the pending timers in the order they will run, taken inside
 * with_cpu(), with each function's address turned into a module and function name.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "emu/api/timers.h"
#include "emu/kernel/cpu.h"
#include "emu/kernel/kernel/kallsyms.h"
#include "emu/kernel/timer.h"

namespace emu
{

std::vector<PendingTimer> pending_timers()
{
    return kernel::with_cpu([] {
        std::vector<PendingTimer> timers;
        for (const kernel::PendingTimer &t : kernel::pending_timers()) {
            kernel::CodeSymbol where =
                kernel::symbol_of(reinterpret_cast<const void *>(t.function));
            if (where.function.empty()) {
                // Without a function name the offset serves as one: 0x1a40 is shown as "0x1a40".
                char offset[32];
                std::snprintf(offset, sizeof offset, "0x%llx",
                              static_cast<unsigned long long>(where.offset));
                where.function = offset;
            }
            timers.push_back(PendingTimer{t.expires, t.fired, where.module, where.function});
        }
        return timers;
    });
}

} // namespace emu
