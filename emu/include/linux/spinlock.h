#ifndef _EMU_LINUX_SPINLOCK_H
#define _EMU_LINUX_SPINLOCK_H

#include "types.h"
#include "irqflags.h"

__KERNEL_API_BEGIN

/*
 * On one CPU without preemption a spinlock does no spinning; the kernel still counts held locks so
 * that sleeping with one held is reported (the board's own check cannot see it).
 */
typedef struct {
    unsigned int held;
    unsigned int magic;
} spinlock_t;

#define SPINLOCK_MAGIC 0x5350494eu
#define __SPIN_LOCK_UNLOCKED(name)                                                                 \
    {                                                                                              \
        0, SPINLOCK_MAGIC                                                                          \
    }
#define DEFINE_SPINLOCK(name) spinlock_t name = __SPIN_LOCK_UNLOCKED(name)

void spin_lock_init(spinlock_t *lock);
void spin_lock(spinlock_t *lock);
void spin_unlock(spinlock_t *lock);
unsigned long __spin_lock_irqsave(spinlock_t *lock);
void spin_unlock_irqrestore(spinlock_t *lock, unsigned long flags);

__KERNEL_API_END

#define spin_lock_irqsave(lock, flags)                                                             \
    do {                                                                                           \
        (flags) = __spin_lock_irqsave(lock);                                                       \
    } while (0)

#endif
