/*
 * Lets a task sleep until a condition holds and lets other code wake it. A waiter links a
 * wait_queue_t into a wait_queue_head_t, sets its task state and calls schedule(); __wake_up goes
 * through the queue and wakes the waiters by way of their func. The wait_event macros do this in a
 * loop that queues first, tests the condition second and sleeps last, so a wakeup that comes after
 * the test still ends the sleep. The waking side must therefore make the condition true before it
 * calls wake_up.
 */
#ifndef _EMU_LINUX_WAIT_H
#define _EMU_LINUX_WAIT_H

#include "types.h"
#include "list.h"
#include "spinlock.h"
#include "sched.h"
#include "errno.h"

/* Marks a waiter that counts against nr_exclusive. DEFINE_WAIT leaves flags at 0, so the
   wait_event macros wait non-exclusively: with three such waiters and two exclusive ones queued
   behind them, wake_up, whose limit is 1, wakes the three and one more. */
#define WQ_FLAG_EXCLUSIVE 0x01
/* DECLARE_WAIT_QUEUE_HEAD stores it too. It is not zero, so zeroed memory does not pass for an
   initialised head. */
#define WAITQUEUE_MAGIC   0x57514844u

__KERNEL_API_BEGIN

typedef struct __wait_queue wait_queue_t;
/* The mode is the set of task states to wake, and a nonzero result means a task was woken, which
   is what uses up one of the nr_exclusive wakeups. */
typedef int (*wait_queue_func_t)(wait_queue_t *wait, unsigned mode, int flags, void *key);

/* DEFINE_WAIT fills the members by position, so their order must stay as it is. The entry usually
   lives on the waiter's stack and must be off the queue before that function returns. */
struct __wait_queue {
    unsigned int flags;
    /* The task to wake. DEFINE_WAIT stores current, so it has to be used in the task that will
       sleep. */
    void *private_data;
    wait_queue_func_t func;
    /* Points to itself while the entry is on no queue, which lets the queueing functions tell a
       queued entry from a free one. */
    struct list_head task_list;
};

/* DECLARE_WAIT_QUEUE_HEAD initialises this by position as well: lock, list, magic. */
struct __wait_queue_head {
    /* Guards task_list; wakers may run in interrupt or timer context, so whoever takes it directly
       must keep interrupts off. */
    spinlock_t lock;
    struct list_head task_list;
    /* Set by init_waitqueue_head; a queue used without it is reported. */
    unsigned int magic;
};
typedef struct __wait_queue_head wait_queue_head_t;

/* Needed for a head inside allocated memory, before its first waiter or waker; a head made by
   DECLARE_WAIT_QUEUE_HEAD is ready as it stands. */
void init_waitqueue_head(wait_queue_head_t *q);
/* Sets the entry up for default_wake_function, so it stays queued across wakeups until
   remove_wait_queue. */
void init_waitqueue_entry(wait_queue_t *wait, struct task_struct *p);
/* Only queues the entry: the caller sets its own task state, tests its condition and calls
   schedule(). */
void add_wait_queue(wait_queue_head_t *q, wait_queue_t *wait);
void add_wait_queue_exclusive(wait_queue_head_t *q, wait_queue_t *wait);
void remove_wait_queue(wait_queue_head_t *q, wait_queue_t *wait);
/* Queues the entry unless it is queued already, then sets the task state. It belongs inside the
   loop, before each test of the condition, since a wakeup makes the task runnable again and may
   have unlinked the entry. With the test first, a wakeup between test and queueing would be lost
   and the task could sleep on. */
void prepare_to_wait(wait_queue_head_t *q, wait_queue_t *wait, int state);
/* Exclusive entries go to the tail, behind the non-exclusive ones, so a wakeup reaches the latter
   before its exclusive limit is used up. */
void prepare_to_wait_exclusive(wait_queue_head_t *q, wait_queue_t *wait, int state);
/* Makes the task runnable and unlinks the entry if a wakeup has not done so. Every way out of the
   wait loop has to pass here, also when the condition was true at once, or the task would be left
   in a sleeping state with its stack entry queued. */
void finish_wait(wait_queue_head_t *q, wait_queue_t *wait);
int default_wake_function(wait_queue_t *wait, unsigned mode, int flags, void *key);
/* Unlinks the entry once its task was woken, so a second wake_up goes to the next exclusive waiter
   and not to one that is already awake. */
int autoremove_wake_function(wait_queue_t *wait, unsigned mode, int flags, void *key);

/* Wakes every non-exclusive waiter and up to nr_exclusive exclusive ones, in queue order. */
void __wake_up(wait_queue_head_t *q, unsigned int mode, int nr_exclusive, void *key);

/* Takes no condition, so a wakeup between the caller's own test and this call is missed; the
   wait_event macros close that gap. */
void interruptible_sleep_on(wait_queue_head_t *q);
/* The timeout is in jiffies, and the result is what was left of it, 0 when it ran out. */
long interruptible_sleep_on_timeout(wait_queue_head_t *q, long timeout);
void sleep_on(wait_queue_head_t *q);

/* The macros that follow evaluate condition several times, and inside the loop with the task state
   already set, so it should have no side effects and should not sleep. It is tested before
   signals: a true condition wins over a pending signal, which otherwise gives -ERESTARTSYS. The
   timeout forms carry the remaining jiffies round the loop: from 100, a wakeup after 30 with the
   condition still false sleeps again for 70. A condition true at the start returns the timeout
   unchanged. */
__KERNEL_API_END

#define DECLARE_WAIT_QUEUE_HEAD(name)                                                              \
    wait_queue_head_t name = {                                                                     \
        __SPIN_LOCK_UNLOCKED(name.lock), {&(name).task_list, &(name).task_list}, WAITQUEUE_MAGIC}

#define DEFINE_WAIT(name)                                                                          \
    wait_queue_t name = {                                                                          \
        0, current, autoremove_wake_function, {&(name).task_list, &(name).task_list}}

#define wake_up(x)                   __wake_up(x, TASK_NORMAL, 1, NULL)
#define wake_up_nr(x, nr)            __wake_up(x, TASK_NORMAL, nr, NULL)
#define wake_up_all(x)               __wake_up(x, TASK_NORMAL, 0, NULL)
#define wake_up_interruptible(x)     __wake_up(x, TASK_INTERRUPTIBLE, 1, NULL)
#define wake_up_interruptible_all(x) __wake_up(x, TASK_INTERRUPTIBLE, 0, NULL)

#define __wait_event(wq, condition)                                                                \
    do {                                                                                           \
        DEFINE_WAIT(__wait);                                                                       \
        for (;;) {                                                                                 \
            prepare_to_wait(&(wq), &__wait, TASK_UNINTERRUPTIBLE);                                 \
            if (condition)                                                                         \
                break;                                                                             \
            schedule();                                                                            \
        }                                                                                          \
        finish_wait(&(wq), &__wait);                                                               \
    } while (0)

#define wait_event(wq, condition)                                                                  \
    do {                                                                                           \
        if (condition)                                                                             \
            break;                                                                                 \
        __wait_event(wq, condition);                                                               \
    } while (0)

#define __wait_event_interruptible(wq, condition, ret)                                             \
    do {                                                                                           \
        DEFINE_WAIT(__wait);                                                                       \
        for (;;) {                                                                                 \
            prepare_to_wait(&(wq), &__wait, TASK_INTERRUPTIBLE);                                   \
            if (condition)                                                                         \
                break;                                                                             \
            if (!signal_pending(current)) {                                                        \
                schedule();                                                                        \
                continue;                                                                          \
            }                                                                                      \
            ret = -ERESTARTSYS;                                                                    \
            break;                                                                                 \
        }                                                                                          \
        finish_wait(&(wq), &__wait);                                                               \
    } while (0)

#define wait_event_interruptible(wq, condition)                                                    \
    ({                                                                                             \
        int __ret = 0;                                                                             \
        if (!(condition))                                                                          \
            __wait_event_interruptible(wq, condition, __ret);                                      \
        __ret;                                                                                     \
    })

#define __wait_event_timeout(wq, condition, ret, state)                                            \
    do {                                                                                           \
        DEFINE_WAIT(__wait);                                                                       \
        for (;;) {                                                                                 \
            prepare_to_wait(&(wq), &__wait, state);                                                \
            if (condition)                                                                         \
                break;                                                                             \
            if ((state) == TASK_INTERRUPTIBLE && signal_pending(current)) {                        \
                ret = -ERESTARTSYS;                                                                \
                break;                                                                             \
            }                                                                                      \
            ret = schedule_timeout(ret);                                                           \
            if (!ret)                                                                              \
                break;                                                                             \
        }                                                                                          \
        finish_wait(&(wq), &__wait);                                                               \
    } while (0)

#define wait_event_timeout(wq, condition, timeout)                                                 \
    ({                                                                                             \
        long __ret = timeout;                                                                      \
        if (!(condition))                                                                          \
            __wait_event_timeout(wq, condition, __ret, TASK_UNINTERRUPTIBLE);                      \
        __ret;                                                                                     \
    })

#define wait_event_interruptible_timeout(wq, condition, timeout)                                   \
    ({                                                                                             \
        long __ret = timeout;                                                                      \
        if (!(condition))                                                                          \
            __wait_event_timeout(wq, condition, __ret, TASK_INTERRUPTIBLE);                        \
        __ret;                                                                                     \
    })

#endif
