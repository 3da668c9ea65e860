/*
 * Keeps the pending kernel timers sorted by the tick they are due and runs them as ticks pass.
 * attach() and detach() change both maps and the timer's entry pointers together, and the exported
 * functions arm and cancel only through them. run_timers() takes a timer off the queue before
 * calling its function, so the function may arm the same timer again.
 */
#include <compare>
#include <cstdint>
#include <map>
#include <unordered_map>

#include "kernel/debug.h"
#include "kernel/ksyms.h"
#include "kernel/sched.h"
#include "kernel/time.h"
#include "kernel/timer.h"
#include "linux/jiffies.h"
#include "linux/timer.h"

namespace kernel
{

namespace
{

struct Slot {
    std::uint64_t tick;
    std::uint64_t order; // timers due at the same tick run in the order they were armed
    // Compares tick first and order second because the default follows the declaration order;
    // swapping the fields would change which timer runs first.
    auto operator<=>(const Slot &) const = default;
};

// Guarded by the CPU.
struct TimerQueue {
    std::map<Slot, struct timer_list *> due;
    // The way back from a timer to its key in due, so that detaching does not depend on expires,
    // which the timer's owner can overwrite.
    std::unordered_map<struct timer_list *, Slot> slot_of;
    std::uint64_t armed = 0;
    // Expiries of each timer since its last init_timer.
    std::unordered_map<const struct timer_list *, unsigned long> fired;
};

TimerQueue &queue()
{
    static TimerQueue q;
    return q;
}

// A pending timer's entry points here, so that timer_pending() sees it.
struct list_head pending_mark = {&pending_mark, &pending_mark};

void attach(struct timer_list *t)
{
    // Like the timer wheel: an expiry that has already come runs at the next tick.
    long ahead = static_cast<long>(t->expires - jiffies);
    // With jiffies at 1000, expires 1005 is due 5 ticks from now, while 990 gives ahead -10 and is
    // due after 1. The signed difference also holds when jiffies wraps.
    Slot s{ticks_since_boot() + static_cast<std::uint64_t>(ahead > 0 ? ahead : 1), queue().armed++};
    queue().due[s] = t;
    queue().slot_of[t] = s;
    t->entry.next = &pending_mark;
    t->entry.prev = &pending_mark;
}

// Goes by the queue's own record, not by the timer's entry, so it is correct for a timer whose
// entry was overwritten. Returns false, changing nothing, when the timer is not queued.
bool detach(struct timer_list *t)
{
    auto it = queue().slot_of.find(t);
    if (it == queue().slot_of.end())
        return false;
    queue().due.erase(it->second);
    queue().slot_of.erase(it);
    t->entry.next = nullptr;
    t->entry.prev = nullptr;
    return true;
}

bool has_function(struct timer_list *t, const char *what, const void *caller)
{
    if (t->function)
        return true;
    report_bug("kernel BUG: %s of timer %p without a function, called from %s", what,
               static_cast<void *>(t), code_location(caller).c_str());
    return false;
}

} // namespace

void run_timers(std::uint64_t tick)
{
    Task *irq = current_task();
    TimerQueue &q = queue();
    // Looks at the head afresh each round, since a timer function may arm or delete other timers.
    while (!q.due.empty() && q.due.begin()->first.tick <= tick) {
        struct timer_list *t = q.due.begin()->second;
        // Has to be read before detach(), which clears the entry.
        bool intact = t->entry.next == &pending_mark;
        detach(t);
        if (!intact || !t->function) {
            report_bug("BUG: timer %p was changed while pending and cannot run",
                       static_cast<void *>(t));
            continue;
        }
        // The function may free or reinitialise its own timer, so what is needed later is copied
        // and counted first, and t is not touched after the call.
        void (*fn)(unsigned long) = t->function;
        ++q.fired[t];
        fn(t->data);
        if (irq->irqs_disabled || irq->spinlocks_held) {
            report_bug("BUG: timer function %s left interrupts disabled or a spinlock held",
                       code_location(reinterpret_cast<const void *>(fn)).c_str());
            // Put back so that the next timer function does not start with this one's leftovers.
            irq->irqs_disabled = false;
            irq->spinlocks_held = 0;
        }
    }
}

void timers_reset()
{
    queue() = TimerQueue{};
}

std::vector<PendingTimer> pending_timers()
{
    std::vector<PendingTimer> timers;
    const TimerQueue &q = queue();
    for (const auto &[slot, t] : q.due) {
        auto fired = q.fired.find(t);
        timers.push_back(
            PendingTimer{t->expires, fired == q.fired.end() ? 0 : fired->second, t->function});
    }
    return timers;
}

extern "C" {

void init_timer(struct timer_list *timer)
{
    // Asks the queue instead of timer_pending(), because the entry of a timer not yet initialised
    // holds arbitrary bytes.
    if (queue().slot_of.count(timer)) {
        report_bug("BUG: init_timer of pending timer %p, called from %s",
                   static_cast<void *>(timer), code_location(__builtin_return_address(0)).c_str());
        detach(timer);
    }
    timer->entry.next = nullptr;
    timer->entry.prev = nullptr;
    queue().fired[timer] = 0;
}
KERNEL_EXPORT(init_timer);

void add_timer(struct timer_list *timer)
{
    const void *caller = __builtin_return_address(0);
    if (timer_pending(timer)) {
        report_bug("kernel BUG: add_timer of pending timer %p, called from %s",
                   static_cast<void *>(timer), code_location(caller).c_str());
        detach(timer);
    }
    if (!has_function(timer, "add_timer", caller))
        return;
    attach(timer);
}
KERNEL_EXPORT(add_timer);

int mod_timer(struct timer_list *timer, unsigned long expires)
{
    // Leaves the timer its place among those due at the same tick; arming it again would give it a
    // later order.
    if (timer_pending(timer) && timer->expires == expires)
        return 1;
    if (!has_function(timer, "mod_timer", __builtin_return_address(0)))
        return timer_pending(timer) ? 1 : 0;
    int was_pending = detach(timer) ? 1 : 0;
    timer->expires = expires;
    attach(timer);
    return was_pending;
}
KERNEL_EXPORT(mod_timer);

int del_timer(struct timer_list *timer)
{
    return detach(timer) ? 1 : 0;
}
KERNEL_EXPORT(del_timer);

// One CPU: no expiry runs while the caller does, so there is nothing to wait for.
int del_timer_sync(struct timer_list *timer)
{
    return detach(timer) ? 1 : 0;
}
KERNEL_EXPORT(del_timer_sync);

} // extern "C"

} // namespace kernel
