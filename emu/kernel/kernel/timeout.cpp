/*
 * Puts the current task to sleep for a number of jiffies by arming a timer on its own stack and
 * giving up the CPU. The exported functions set or check the task's state and the context, then
 * all go through sleep_timeout(), which sleeps in whatever state the task already has. Expiry runs
 * process_timeout(), which wakes the task; a wake-up from elsewhere ends the sleep early, with
 * jiffies left over.
 */
#include "kernel/debug.h"
#include "kernel/ksyms.h"
#include "kernel/sched.h"
#include "kernel/timeout.h"
#include "linux/delay.h"
#include "linux/jiffies.h"
#include "linux/kernel.h"
#include "linux/sched.h"
#include "linux/timer.h"

namespace kernel
{

namespace
{

void process_timeout(unsigned long data)
{
    wake_up_process(reinterpret_cast<struct task_struct *>(data));
}

} // namespace

long sleep_timeout(long timeout)
{
    Task *t = current_task();
    if (timeout == MAX_SCHEDULE_TIMEOUT) {
        __schedule();
        return timeout;
    }
    if (timeout < 0) {
        printk(KERN_ERR "schedule_timeout: wrong timeout value %lx\n",
               static_cast<unsigned long>(timeout));
        t->ts.state = TASK_RUNNING;
        return 0;
    }
    // An absolute jiffy: with timeout 50 at jiffies 1000, expire is 1050, and a wake-up at 1020
    // leaves 30.
    unsigned long expire = static_cast<unsigned long>(timeout) + jiffies;
    struct timer_list timer;
    setup_timer(&timer, process_timeout, reinterpret_cast<unsigned long>(&t->ts));
    mod_timer(&timer, expire);
    __schedule();
    // The timer lives in this frame, so it must be off the queue before returning, whoever woke
    // the task.
    del_timer(&timer);
    long left = static_cast<long>(expire - jiffies);
    return left < 0 ? 0 : left;
}

extern "C" {

long schedule_timeout(long timeout)
{
    Task *t = current_task();
    if (in_atomic_context(t) && t->ts.state != TASK_RUNNING)
        report_atomic_sleep("schedule_timeout", __builtin_return_address(0));
    return sleep_timeout(timeout);
}
KERNEL_EXPORT(schedule_timeout);

long schedule_timeout_interruptible(long timeout)
{
    current_task()->ts.state = TASK_INTERRUPTIBLE;
    might_sleep_at("schedule_timeout_interruptible", __builtin_return_address(0));
    return sleep_timeout(timeout);
}
KERNEL_EXPORT(schedule_timeout_interruptible);

long schedule_timeout_uninterruptible(long timeout)
{
    current_task()->ts.state = TASK_UNINTERRUPTIBLE;
    might_sleep_at("schedule_timeout_uninterruptible", __builtin_return_address(0));
    return sleep_timeout(timeout);
}
KERNEL_EXPORT(schedule_timeout_uninterruptible);

void msleep(unsigned int msecs)
{
    might_sleep_at("msleep", __builtin_return_address(0));
    unsigned long timeout = msecs_to_jiffies(msecs) + 1;
    while (timeout) {
        // Set anew each round, since a wake-up before the time is up sends the task back to sleep
        // for the rest.
        current_task()->ts.state = TASK_UNINTERRUPTIBLE;
        timeout = static_cast<unsigned long>(sleep_timeout(static_cast<long>(timeout)));
    }
}
KERNEL_EXPORT(msleep);

} // extern "C"

} // namespace kernel
