#include "kernel/debug.h"
#include "kernel/ksyms.h"
#include "kernel/sched.h"
#include "linux/irqflags.h"
#include "linux/spinlock.h"

// One CPU without preemption: taking a spinlock never spins. The lock is still marked held, and
// the holder's count of held locks makes a sleep under it a reported bug.

namespace kernel
{

namespace
{

bool lock_valid(spinlock_t *lock, const char *what, const void *caller)
{
    if (lock->magic == SPINLOCK_MAGIC)
        return true;
    Task *t = current_task();
    report_bug("BUG: spinlock bad magic on CPU#0, %s/%d: %s(%p) called from %s", t->ts.comm,
               t->ts.pid, what, static_cast<void *>(lock), code_location(caller).c_str());
    return false;
}

void acquire(spinlock_t *lock, const char *what, const void *caller)
{
    if (!lock_valid(lock, what, caller))
        return;
    Task *t = current_task();
    // On one CPU a lock that is already held can only be waited for forever; it stays held once.
    if (lock->held) {
        report_bug("BUG: spinlock recursion on CPU#0, %s/%d: %s(%p) called from %s", t->ts.comm,
                   t->ts.pid, what, static_cast<void *>(lock), code_location(caller).c_str());
        return;
    }
    lock->held = 1;
    t->spinlocks_held++;
}

void release(spinlock_t *lock, const char *what, const void *caller)
{
    if (!lock_valid(lock, what, caller))
        return;
    Task *t = current_task();
    if (!lock->held) {
        report_bug("BUG: spinlock already unlocked on CPU#0, %s/%d: %s(%p) called from %s",
                   t->ts.comm, t->ts.pid, what, static_cast<void *>(lock),
                   code_location(caller).c_str());
        return;
    }
    lock->held = 0;
    if (t->spinlocks_held > 0)
        t->spinlocks_held--;
}

} // namespace

extern "C" {

void spin_lock_init(spinlock_t *lock)
{
    lock->held = 0;
    lock->magic = SPINLOCK_MAGIC;
}
KERNEL_EXPORT(spin_lock_init);

void spin_lock(spinlock_t *lock)
{
    acquire(lock, "spin_lock", __builtin_return_address(0));
}
KERNEL_EXPORT(spin_lock);

void spin_unlock(spinlock_t *lock)
{
    release(lock, "spin_unlock", __builtin_return_address(0));
}
KERNEL_EXPORT(spin_unlock);

unsigned long __spin_lock_irqsave(spinlock_t *lock)
{
    unsigned long flags = arch_local_irq_save();
    acquire(lock, "spin_lock_irqsave", __builtin_return_address(0));
    return flags;
}
KERNEL_EXPORT(__spin_lock_irqsave);

void spin_unlock_irqrestore(spinlock_t *lock, unsigned long flags)
{
    release(lock, "spin_unlock_irqrestore", __builtin_return_address(0));
    arch_local_irq_restore(flags);
}
KERNEL_EXPORT(spin_unlock_irqrestore);

} // extern "C"

} // namespace kernel
