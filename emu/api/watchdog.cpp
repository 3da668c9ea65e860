#include <emu/watchdog.h>

#include <utility>

#include "kernel/softlockup.h"

namespace emu
{

unsigned long softlockup_thresh()
{
    return kernel::softlockup_thresh();
}

void set_softlockup_thresh(unsigned long seconds)
{
    kernel::softlockup_set_thresh(seconds);
}

std::optional<CpuStuck> cpu_stuck()
{
    std::optional<kernel::CpuStuck> s = kernel::softlockup_stuck();
    if (!s)
        return std::nullopt;
    return CpuStuck{s->pid, s->comm, s->report};
}

void on_cpu_stuck(std::function<void()> fn)
{
    kernel::softlockup_on_report(std::move(fn));
}

} // namespace emu
