#include "kernel/softlockup.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "host/thread.h"
#include "host/watch.h"
#include "kernel/cpu.h"
#include "kernel/debug.h"
#include "kernel/kallsyms.h"
#include "kernel/sched.h"
#include "linux/kernel.h"
#include "module/module_list.h"

namespace kernel
{

namespace
{

constexpr unsigned long default_thresh_s = 5;
// How often the watch looks at the CPU: a tenth of the limit, at most this.
constexpr unsigned long watch_period_ms = 100;

unsigned long initial_thresh_s()
{
    unsigned long s = default_thresh_s;
    host::env_number("TOLM_SOFTLOCKUP_THRESH", &s);
    return s;
}

struct Watch {
    std::atomic<unsigned long> thresh_s{initial_thresh_s()};
    std::mutex mutex;
    std::optional<CpuStuck> stuck;
    unsigned long reports = 0;
    std::function<void()> on_report;
};

Watch &watch()
{
    static Watch *w = new Watch;
    return *w;
}

// "epc   : hog.ko+0x5a4 hog_ioctl+0x14 [hog]": the board prints the address and %pS; here the
// address is the host's, so the module and offset take its place.
std::string where(const void *pc)
{
    if (!pc)
        return "?";
    CodeSymbol sym = symbol_of(pc);
    std::string text = code_location(pc);
    if (!sym.function.empty()) {
        char offset[32];
        snprintf(offset, sizeof offset, "+0x%llx", static_cast<unsigned long long>(sym.offset));
        text += " " + sym.function + offset;
    }
    if (sym.module != "vmlinux")
        text += " [" + sym.module + "]";
    return text;
}

void report(const CpuWatch &w, std::uint64_t stuck_ms)
{
    Task *t = w.owner;
    const void *pc = host::code_address_of(w.runner);
    report_bug("BUG: soft lockup - CPU#0 stuck for %lus! [%s:%d]",
               static_cast<unsigned long>(stuck_ms / 1000), t->ts.comm, t->ts.pid);
    // Read without the CPU, whose holder is stuck: nothing else can change the list meanwhile.
    std::string linked = "Modules linked in:";
    for (const auto &m : modules())
        linked += " " + m->name;
    printk(KERN_DEFAULT "%s\n", linked.c_str());
    printk(KERN_DEFAULT "Cpu 0\n");
    printk(KERN_DEFAULT "epc   : %s\n", where(pc).c_str());
    std::function<void()> hook;
    {
        Watch &wd = watch();
        std::lock_guard<std::mutex> lock(wd.mutex);
        wd.stuck = CpuStuck{t->ts.pid, t->ts.comm, ++wd.reports};
        hook = wd.on_report;
    }
    cpu_set_stuck(true);
    if (hook)
        hook();
}

void unstuck()
{
    Watch &wd = watch();
    {
        std::lock_guard<std::mutex> lock(wd.mutex);
        if (!wd.stuck)
            return;
        wd.stuck.reset();
    }
    cpu_set_stuck(false);
}

[[noreturn]] void watch_main()
{
    unsigned long seen = cpu_watch().handovers;
    std::uint64_t since = host::real_time_ms();
    bool reported = false;
    for (;;) {
        const std::uint64_t limit_ms = std::uint64_t{watch().thresh_s.load()} * 1000;
        host::sleep_real_ms(static_cast<unsigned>(
            limit_ms ? std::min<std::uint64_t>(limit_ms / 10 + 1, watch_period_ms)
                     : watch_period_ms));
        CpuWatch w = cpu_watch();
        std::uint64_t now = host::real_time_ms();
        if (!w.owner || w.handovers != seen) {
            seen = w.handovers;
            since = now;
            if (reported)
                unstuck();
            reported = false;
            continue;
        }
        if (!reported && limit_ms && now - since >= limit_ms) {
            reported = true;
            report(w, now - since);
        }
    }
}

} // namespace

void softlockup_start()
{
    static std::once_flag once;
    std::call_once(once, [] {
        host::Thread t;
        t.start(watch_main);
        // It watches until the program ends.
        t.detach();
    });
}

unsigned long softlockup_thresh()
{
    return watch().thresh_s.load();
}

void softlockup_set_thresh(unsigned long seconds)
{
    watch().thresh_s.store(seconds);
}

std::optional<CpuStuck> softlockup_stuck()
{
    Watch &wd = watch();
    std::lock_guard<std::mutex> lock(wd.mutex);
    return wd.stuck;
}

void softlockup_on_report(std::function<void()> fn)
{
    Watch &wd = watch();
    std::lock_guard<std::mutex> lock(wd.mutex);
    wd.on_report = std::move(fn);
}

} // namespace kernel
