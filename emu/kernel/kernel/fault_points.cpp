#include <atomic>
#include <mutex>

#include "kernel/debug.h"
#include "kernel/fault_points.h"
#include "kernel/sched.h"
#include "kernel/signal.h"
#include "module/caller_module.h"
#include "linux/module.h"
#include "linux/signal.h"

namespace kernel
{

namespace
{

// The signal a failing sleep point receives; caught, so it interrupts without ending the process.
constexpr int injected_signal = SIGUSR2;

// Its own mutex: kmalloc and the copies also run outside the CPU (host-side cleanup).
struct Watch {
    std::mutex mutex;
    std::string module; // "" while nothing is watched
    unsigned long fail_at = 0;
    std::vector<PassedFaultPoint> passed;
    std::atomic<bool> watching{false};
};

Watch &watch()
{
    // Never destroyed, so late calls at the program's end still find it.
    static Watch *w = new Watch;
    return *w;
}

bool pass(FaultPointKind kind, const struct module *owner, const char *routine, const void *caller)
{
    Watch &w = watch();
    std::lock_guard<std::mutex> lock(w.mutex);
    if (w.module.empty() || !owner || w.module != owner->name)
        return false;
    // Recorded before the comparison, so the failing point is in the list too: with fail_at 3, the
    // third call returns true and the fourth false.
    w.passed.push_back(PassedFaultPoint{kind, routine, code_location(caller)});
    return w.passed.size() == w.fail_at;
}

} // namespace

void fault_points_watch(const std::string &module, unsigned long fail_at)
{
    Watch &w = watch();
    std::lock_guard<std::mutex> lock(w.mutex);
    w.module = module;
    w.fail_at = fail_at;
    w.passed.clear();
    w.watching = !module.empty();
}

void fault_points_stop()
{
    Watch &w = watch();
    std::lock_guard<std::mutex> lock(w.mutex);
    w.module.clear();
    w.fail_at = 0;
    w.watching = false;
}

bool fault_points_watching()
{
    return watch().watching.load(std::memory_order_relaxed);
}

std::vector<PassedFaultPoint> fault_points_passed()
{
    Watch &w = watch();
    std::lock_guard<std::mutex> lock(w.mutex);
    return w.passed;
}

bool fault_point(FaultPointKind kind, const struct module *owner, const char *routine,
                 const void *caller)
{
    return pass(kind, owner, routine, caller);
}

void fault_point_sleep(const char *routine, const void *caller)
{
    Task *t = current_task();
    if (t->kind != TaskKind::process || !fault_points_watching())
        return;
    if (!pass(FaultPointKind::sleep, module_of_code(caller), routine, caller))
        return;
    SignalAction action = t->signals.actions[injected_signal];
    action.disposition = SignalDisposition::handler;
    set_signal_action(t, injected_signal, action);
    send_signal(t, injected_signal);
}

} // namespace kernel
