/*
 * Lists the kernel's pending timers for a caller outside it, with each handler's address resolved
 * to a module and function. The walk and the symbol lookups run inside one with_cpu call.
 */
#include <string>
#include <vector>

#include <emu/timers.h>
#include "kernel/cpu.h"
#include "kernel/kallsyms.h"
#include "kernel/timer.h"
#include "linux/kernel.h"

namespace emu
{

std::vector<PendingTimer> pending_timers()
{
    return kernel::with_cpu([] {
        std::vector<PendingTimer> timers;
        for (const kernel::PendingTimer &t : kernel::pending_timers()) {
            kernel::CodeSymbol where =
                kernel::symbol_of(reinterpret_cast<const void *>(t.function));
            // Without a function name the offset stands in for it, so 0x1a4 is reported as
            // "0x1a4".
            if (where.function.empty()) {
                char offset[32];
                kernel::snprintf(offset, sizeof offset, "0x%llx",
                                 static_cast<unsigned long long>(where.offset));
                where.function = offset;
            }
            timers.push_back(PendingTimer{t.expires, t.fired, where.module, where.function});
        }
        return timers;
    });
}

} // namespace emu
