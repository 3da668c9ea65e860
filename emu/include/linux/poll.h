#ifndef _EMU_LINUX_POLL_H
#define _EMU_LINUX_POLL_H

#include "types.h"
#include "wait.h"
#include "../asm/poll.h"

/* What a file without a poll operation reports. */
#define DEFAULT_POLLMASK (POLLIN | POLLOUT | POLLRDNORM | POLLWRNORM)

__KERNEL_API_BEGIN

struct file;
struct poll_table_struct;
typedef void (*poll_queue_proc)(struct file *, wait_queue_head_t *, struct poll_table_struct *);

typedef struct poll_table_struct {
    poll_queue_proc qproc;
    unsigned long key;
} poll_table;

/* Adds the caller to the queue for the poll in progress; a null table (a re-check) adds nothing. */
static inline void poll_wait(struct file *filp, wait_queue_head_t *wait_address, poll_table *p)
{
    if (p && wait_address)
        p->qproc(filp, wait_address, p);
}

__KERNEL_API_END

#endif
