#include <linux/module.h>
#include <linux/kernel.h>
#include <linux/fs.h>
#include <linux/errno.h>
#include <linux/poll.h>
#include <linux/semaphore.h>
#include <linux/wait.h>

#include "tolm.h"
#include "tolm_ops.h"
#include "tolm_channel.h"
#include "trace.h"

struct tolm_dtmf_stat tolm_vinetic_int_dtmf_stat;
struct semaphore tolm_vinetic_int_dtmf_sema;
wait_queue_head_t tolm_vinetic_int_dtmf_wq;

/* One file at a time, whatever its open mode; a refusal is not traced. */
static int tolm_admit_1(struct file *, struct tolm_channel *chan)
{
    return chan->open_count ? -EPERM : 0;
}

int tolm_open_1(struct inode *, struct file *file)
{
    return tolm_channel_open(file, &tolm_global.event_channel.common, tolm_admit_1);
}

int tolm_release_1(struct inode *inode, struct file *file)
{
    return tolm_channel_release(inode, file, "tolm_release_1", NULL);
}

/* Until the event snapshot is built, the file answers as one whose table lacks these operations. */
ssize_t tolm_read_1(struct file *, char __user *, size_t, loff_t *)
{
    return -EINVAL;
}

ssize_t tolm_write_1(struct file *, const char __user *, size_t, loff_t *)
{
    return -EINVAL;
}

unsigned int tolm_poll_1(struct file *, poll_table *)
{
    return DEFAULT_POLLMASK;
}

void tolm_vinetic_int_dtmf_ind(int digit)
{
    int r = down_interruptible(&tolm_vinetic_int_dtmf_sema);

    /* Interrupted: the digit is lost, and the caller has no result to learn of it from. */
    ASSERT(r == 0);
    if (r)
        return;
    tolm_vinetic_int_dtmf_stat.digit = (u8)digit;
    tolm_vinetic_int_dtmf_stat.flags = TOLM_DTMF_PENDING;
    up(&tolm_vinetic_int_dtmf_sema);
    wake_up(&tolm_vinetic_int_dtmf_wq);
}
EXPORT_SYMBOL_GPL(tolm_vinetic_int_dtmf_ind);
