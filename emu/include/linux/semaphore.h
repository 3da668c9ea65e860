#ifndef _EMU_LINUX_SEMAPHORE_H
#define _EMU_LINUX_SEMAPHORE_H

#include "types.h"
#include "list.h"
#include "spinlock.h"

#define SEMAPHORE_MAGIC 0x53454d41u

__KERNEL_API_BEGIN

struct semaphore {
    spinlock_t lock;
    unsigned int count;
    struct list_head wait_list;
    /* Set by sema_init: the initial count (an up beyond it has no holder) and the magic. */
    unsigned int initial;
    unsigned int magic;
};

void sema_init(struct semaphore *sem, int val);
/* Sleeps uninterruptibly: signals do not end the wait. */
void down(struct semaphore *sem);
/* 0 when taken, -EINTR when a signal ended the wait. */
int down_interruptible(struct semaphore *sem);
/* 0 when taken, 1 when it was not free. */
int down_trylock(struct semaphore *sem);
/* Hands the semaphore to the first waiter in arrival order, if any. */
void up(struct semaphore *sem);

__KERNEL_API_END

#endif
