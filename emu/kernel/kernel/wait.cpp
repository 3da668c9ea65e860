/*
 * Implements wait queues: lists of waiters whose func __wake_up() calls to wake their tasks. A
 * task either brackets its own wait loop with prepare_to_wait() and finish_wait(), or calls one of
 * the sleep_on functions, which queue, sleep and unlink in sleep_on_common(). Functions handed a
 * queue check its magic first, apart from init_waitqueue_head(), which sets it.
 */
#include "kernel/debug.h"
#include "kernel/fault_points.h"
#include "kernel/ksyms.h"
#include "kernel/sched.h"
#include "kernel/timeout.h"
#include "linux/list.h"
#include "linux/sched.h"
#include "linux/wait.h"

namespace kernel
{

namespace
{

// A queue used before init_waitqueue_head is reported, then initialised so that the caller can
// go on (it had no waiters the kernel knew of).
void check_initialised(wait_queue_head_t *q, const char *what, const void *caller)
{
    if (q->magic == WAITQUEUE_MAGIC)
        return;
    report_bug("BUG: wait queue %p used before init_waitqueue_head, by %s() called from %s",
               static_cast<void *>(q), what, code_location(caller).c_str());
    init_waitqueue_head(q);
}

long sleep_on_common(wait_queue_head_t *q, long state, long timeout, const char *what,
                     const void *caller)
{
    check_initialised(q, what, caller);
    might_sleep_at(what, caller);
    // Uninterruptible sleeps, as from sleep_on(), do not pass the fault point.
    if (state == TASK_INTERRUPTIBLE)
        fault_point_sleep(what, caller);
    wait_queue_t wait;
    init_waitqueue_entry(&wait, &current_task()->ts);
    // State and queue entry are both in place before the CPU is given up, so a waker that runs
    // next finds the task waiting.
    current_task()->ts.state = state;
    list_add(&wait.task_list, &q->task_list);
    timeout = sleep_timeout(timeout);
    // The entry is on this stack and default_wake_function() leaves it linked, so it must come off
    // after a wake-up as well as after a timeout.
    list_del_init(&wait.task_list);
    return timeout;
}

} // namespace

extern "C" {

void init_waitqueue_head(wait_queue_head_t *q)
{
    spin_lock_init(&q->lock);
    INIT_LIST_HEAD(&q->task_list);
    q->magic = WAITQUEUE_MAGIC;
}
KERNEL_EXPORT(init_waitqueue_head);

void init_waitqueue_entry(wait_queue_t *wait, struct task_struct *p)
{
    wait->flags = 0;
    wait->private_data = p;
    wait->func = default_wake_function;
    // An entry linked to itself counts as not queued, which prepare_to_wait() and finish_wait()
    // test for.
    INIT_LIST_HEAD(&wait->task_list);
}
KERNEL_EXPORT(init_waitqueue_entry);

// Non-exclusive waiters go to the head of the queue, exclusive ones to its tail.
void add_wait_queue(wait_queue_head_t *q, wait_queue_t *wait)
{
    check_initialised(q, "add_wait_queue", __builtin_return_address(0));
    // The flag has to match the end of the list used: with non-exclusive waiters at the head,
    // __wake_up() reaches them before it can stop at an exclusive one.
    wait->flags &= ~WQ_FLAG_EXCLUSIVE;
    list_add(&wait->task_list, &q->task_list);
}
KERNEL_EXPORT(add_wait_queue);

void add_wait_queue_exclusive(wait_queue_head_t *q, wait_queue_t *wait)
{
    check_initialised(q, "add_wait_queue_exclusive", __builtin_return_address(0));
    wait->flags |= WQ_FLAG_EXCLUSIVE;
    list_add_tail(&wait->task_list, &q->task_list);
}
KERNEL_EXPORT(add_wait_queue_exclusive);

void remove_wait_queue(wait_queue_head_t *q, wait_queue_t *wait)
{
    check_initialised(q, "remove_wait_queue", __builtin_return_address(0));
    // Leaves the entry linked to itself, so removing it a second time changes nothing.
    list_del_init(&wait->task_list);
}
KERNEL_EXPORT(remove_wait_queue);

void prepare_to_wait(wait_queue_head_t *q, wait_queue_t *wait, int state)
{
    check_initialised(q, "prepare_to_wait", __builtin_return_address(0));
    wait->flags &= ~WQ_FLAG_EXCLUSIVE;
    // In a wait loop this is called each round: an entry still queued must not be added twice,
    // while one that autoremove_wake_function() took off is queued again.
    if (list_empty(&wait->task_list))
        list_add(&wait->task_list, &q->task_list);
    // The caller tests its condition after this, so a wake-up that comes between the test and the
    // sleep is not lost.
    current_task()->ts.state = state;
}
KERNEL_EXPORT(prepare_to_wait);

void prepare_to_wait_exclusive(wait_queue_head_t *q, wait_queue_t *wait, int state)
{
    check_initialised(q, "prepare_to_wait_exclusive", __builtin_return_address(0));
    wait->flags |= WQ_FLAG_EXCLUSIVE;
    if (list_empty(&wait->task_list))
        list_add_tail(&wait->task_list, &q->task_list);
    current_task()->ts.state = state;
}
KERNEL_EXPORT(prepare_to_wait_exclusive);

void finish_wait(wait_queue_head_t *q, wait_queue_t *wait)
{
    check_initialised(q, "finish_wait", __builtin_return_address(0));
    // Needed also when the condition came true without sleeping, as the task would otherwise still
    // be marked as waiting.
    current_task()->ts.state = TASK_RUNNING;
    if (!list_empty(&wait->task_list))
        list_del_init(&wait->task_list);
}
KERNEL_EXPORT(finish_wait);

int default_wake_function(wait_queue_t *wait, unsigned mode, int, void *)
{
    // private_data must be the task_struct given to init_waitqueue_entry(); mode is the set of
    // states to wake from. The result tells __wake_up() whether this waiter counts.
    return try_to_wake_up(task_of(static_cast<struct task_struct *>(wait->private_data)),
                          static_cast<long>(mode));
}
KERNEL_EXPORT(default_wake_function);

int autoremove_wake_function(wait_queue_t *wait, unsigned mode, int sync, void *key)
{
    int woken = default_wake_function(wait, mode, sync, key);
    // A waiter whose task was not woken stays queued for the next wake-up.
    if (woken)
        list_del_init(&wait->task_list);
    return woken;
}
KERNEL_EXPORT(autoremove_wake_function);

void __wake_up(wait_queue_head_t *q, unsigned int mode, int nr_exclusive, void *key)
{
    check_initialised(q, "__wake_up", __builtin_return_address(0));
    struct list_head *pos, *next;
    // The safe form of the loop is required because func may unlink the entry it is called for.
    list_for_each_safe(pos, next, &q->task_list)
    {
        wait_queue_t *wait = list_entry(pos, wait_queue_t, task_list);
        // Read before func runs, since the woken task may unlink and drop its entry.
        unsigned int flags = wait->flags;
        // Counts down only for exclusive waiters that were really woken. With two non-exclusive
        // and three exclusive waiters, nr_exclusive 1 wakes the first two and one exclusive; with
        // 0 the count goes to -1 and the walk covers the whole queue.
        if (wait->func(wait, mode, 0, key) && (flags & WQ_FLAG_EXCLUSIVE) && !--nr_exclusive)
            break;
    }
}
KERNEL_EXPORT(__wake_up);

void interruptible_sleep_on(wait_queue_head_t *q)
{
    // No timer is armed for MAX_SCHEDULE_TIMEOUT, so only a wake-up ends this sleep.
    sleep_on_common(q, TASK_INTERRUPTIBLE, MAX_SCHEDULE_TIMEOUT, "interruptible_sleep_on",
                    __builtin_return_address(0));
}
KERNEL_EXPORT(interruptible_sleep_on);

long interruptible_sleep_on_timeout(wait_queue_head_t *q, long timeout)
{
    // Returns the jiffies left, or 0 when the timeout ran out.
    return sleep_on_common(q, TASK_INTERRUPTIBLE, timeout, "interruptible_sleep_on_timeout",
                           __builtin_return_address(0));
}
KERNEL_EXPORT(interruptible_sleep_on_timeout);

void sleep_on(wait_queue_head_t *q)
{
    sleep_on_common(q, TASK_UNINTERRUPTIBLE, MAX_SCHEDULE_TIMEOUT, "sleep_on",
                    __builtin_return_address(0));
}
KERNEL_EXPORT(sleep_on);

} // extern "C"

} // namespace kernel
