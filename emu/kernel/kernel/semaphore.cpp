/*
 * Counting semaphores for kernel code that may sleep. A down takes a unit from count, or queues a
 * record and sleeps; an up hands its unit straight to the longest waiter, and adds it to count
 * only when nobody waits. So count stays 0 while tasks are queued, and a newcomer cannot overtake
 * them. Nothing here takes the semaphore's own lock: the code relies on the one CPU.
 */
#include "kernel/debug.h"
#include "kernel/fault_points.h"
#include "kernel/ksyms.h"
#include "kernel/sched.h"
#include "linux/errno.h"
#include "linux/list.h"
#include "linux/sched.h"
#include "linux/semaphore.h"

namespace kernel
{

namespace
{

// A task waiting in down; up takes it off the list and hands it the semaphore.
struct SemaphoreWaiter {
    struct list_head list;
    Task *task;
    bool up;
};

bool initialised(struct semaphore *sem, const char *what, const void *caller)
{
    if (sem->magic == SEMAPHORE_MAGIC)
        return true;
    report_bug("BUG: semaphore %p used before sema_init, by %s() called from %s",
               static_cast<void *>(sem), what, code_location(caller).c_str());
    return false;
}

int down_common(struct semaphore *sem, long state)
{
    Task *self = current_task();
    // The record lives in this stack frame, so it must be off the list before the function
    // returns: up unlinks it on a handover, the signal path does so itself.
    SemaphoreWaiter waiter{{nullptr, nullptr}, self, false};
    list_add_tail(&waiter.list, &sem->wait_list);
    for (;;) {
        if (state == TASK_INTERRUPTIBLE && signal_pending(&self->ts)) {
            list_del_init(&waiter.list);
            self->ts.state = TASK_RUNNING;
            return -EINTR;
        }
        self->ts.state = state;
        __schedule();
        // Looked at before the next signal check: if an up and a signal both came during the
        // sleep, the caller gets the semaphore and 0, and the unit is not lost.
        if (waiter.up)
            return 0;
    }
}

} // namespace

extern "C" {

void sema_init(struct semaphore *sem, int val)
{
    spin_lock_init(&sem->lock);
    sem->count = static_cast<unsigned int>(val);
    INIT_LIST_HEAD(&sem->wait_list);
    sem->initial = static_cast<unsigned int>(val);
    sem->magic = SEMAPHORE_MAGIC;
}
KERNEL_EXPORT(sema_init);

void down(struct semaphore *sem)
{
    const void *caller = __builtin_return_address(0);
    if (!initialised(sem, "down", caller))
        return;
    might_sleep_at("down", caller);
    if (sem->count > 0)
        sem->count--;
    else
        down_common(sem, TASK_UNINTERRUPTIBLE);
}
KERNEL_EXPORT(down);

int down_interruptible(struct semaphore *sem)
{
    const void *caller = __builtin_return_address(0);
    if (!initialised(sem, "down_interruptible", caller))
        return -EINTR;
    might_sleep_at("down_interruptible", caller);
    if (sem->count > 0) {
        sem->count--;
        return 0;
    }
    fault_point_sleep("down_interruptible", caller);
    return down_common(sem, TASK_INTERRUPTIBLE);
}
KERNEL_EXPORT(down_interruptible);

// Returns 0 when it took the semaphore and 1 when it did not; it never waits, so it makes no sleep
// check.
int down_trylock(struct semaphore *sem)
{
    if (!initialised(sem, "down_trylock", __builtin_return_address(0)))
        return 1;
    if (sem->count == 0)
        return 1;
    sem->count--;
    return 0;
}
KERNEL_EXPORT(down_trylock);

void up(struct semaphore *sem)
{
    const void *caller = __builtin_return_address(0);
    if (!initialised(sem, "up", caller))
        return;
    if (!list_empty(&sem->wait_list)) {
        auto *waiter = list_entry(sem->wait_list.next, SemaphoreWaiter, list);
        list_del_init(&waiter->list);
        waiter->up = true;
        // If a signal has already made the task runnable, this wake does nothing, but the flag set
        // above still completes the handover.
        try_to_wake_up(waiter->task, TASK_NORMAL);
        return;
    }
    // A semaphore that starts free is a lock: an up beyond its initial count has no holder. One
    // that starts at 0 counts events, and every up is one.
    if (sem->initial > 0 && sem->count >= sem->initial)
        report_bug("BUG: up on semaphore %p that nobody holds (count %u of %u), called from %s",
                   static_cast<void *>(sem), sem->count, sem->initial,
                   code_location(caller).c_str());
    sem->count++;
}
KERNEL_EXPORT(up);

} // extern "C"

} // namespace kernel
