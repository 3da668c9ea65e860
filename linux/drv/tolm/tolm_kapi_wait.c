/*
 * Runs semaphore, wait queue and poll calls on handles, each turned back into its kernel object
 * first. The down and sleep calls may block and need process context; the up and wake calls do not
 * sleep.
 */
#include <linux/poll.h>
#include <linux/sched.h>
#include <linux/semaphore.h>
#include <linux/wait.h>

#include "tolm_khandle.h"

void tolm_k_down(struct tolm_k_sema *sem)
{
    down(tolm_k_sema_of(sem));
}

/* Returns 0 when the semaphore was taken; after a signal it is not held, so the caller must not
   call tolm_k_up. */
int tolm_k_down_interruptible(struct tolm_k_sema *sem)
{
    return down_interruptible(tolm_k_sema_of(sem));
}

void tolm_k_up(struct tolm_k_sema *sem)
{
    up(tolm_k_sema_of(sem));
}

void tolm_k_init_waitqueue_head(struct tolm_k_waitq *q)
{
    init_waitqueue_head(tolm_k_waitq_of(q));
}

void tolm_k_wake_up(struct tolm_k_waitq *q)
{
    wake_up(tolm_k_waitq_of(q));
}

void tolm_k_wake_up_interruptible(struct tolm_k_waitq *q)
{
    wake_up_interruptible(tolm_k_waitq_of(q));
}

/* Takes no condition, so the caller has to test its own again after waking; a signal ends the
   sleep too. */
void tolm_k_interruptible_sleep_on(struct tolm_k_waitq *q)
{
    interruptible_sleep_on(tolm_k_waitq_of(q));
}

int tolm_k_signal_pending(void)
{
    return signal_pending(current);
}

/* Does not sleep: it registers the queue with the poll table, if there is one. */
void tolm_k_poll_wait(struct tolm_k_file *file, struct tolm_k_waitq *q,
                      struct tolm_k_poll_table *wait)
{
    poll_wait(tolm_k_file_of(file), tolm_k_waitq_of(q), tolm_k_poll_table_of(wait));
}
