#ifndef _EMU_LINUX_SCHED_H
#define _EMU_LINUX_SCHED_H

#include "types.h"
#include "signal.h"

#define TASK_RUNNING         0
#define TASK_INTERRUPTIBLE   1
#define TASK_UNINTERRUPTIBLE 2
#define TASK_NORMAL          (TASK_INTERRUPTIBLE | TASK_UNINTERRUPTIBLE)

#define TASK_COMM_LEN        16
#define CLONE_NEWNET         0x40000000 /* a new network namespace */
#define MAX_SCHEDULE_TIMEOUT LONG_MAX

__KERNEL_API_BEGIN

struct task_struct {
    volatile long state;
    pid_t pid;
    pid_t tgid;
    char comm[TASK_COMM_LEN];
    /* Highest user address + 1 that access_ok lets through (0x80000000 for user tasks). */
    unsigned long addr_limit;
    /* The emulated kernel's own record of the task. */
    void *emu;
};

struct task_struct *get_current(void);
#define current get_current()

/* True when a signal is pending that interrupts an interruptible sleep. */
int signal_pending(struct task_struct *p);
int send_sig(int sig, struct task_struct *p, int priv);

/*
 * Gives up the CPU. A task whose state is not TASK_RUNNING sleeps until woken; an interruptible one
 * comes back at once while a signal is pending.
 */
void schedule(void);
long schedule_timeout(long timeout);
long schedule_timeout_interruptible(long timeout);
long schedule_timeout_uninterruptible(long timeout);
int wake_up_process(struct task_struct *p);
void set_current_state_fn(long state);

/* Kernel threads: a task of its own that runs fn(data) in process context. */
struct task_struct *kthread_run_fn(int (*fn)(void *data), void *data, const char *name);
int kthread_should_stop(void);
int kthread_stop(struct task_struct *k);

__KERNEL_API_END

#define __set_current_state(s)      set_current_state_fn(s)
#define set_current_state(s)        set_current_state_fn(s)
#define kthread_run(fn, data, name) kthread_run_fn(fn, data, name)

#endif
