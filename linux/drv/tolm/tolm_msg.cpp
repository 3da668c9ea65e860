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

int tolm_open_0(struct inode *, struct file *file)
{
    return tolm_channel_open(file, &tolm_global.msg_channel.common, NULL);
}

int tolm_release_0(struct inode *inode, struct file *file)
{
    return tolm_channel_release(inode, file, "tolm_release_0", NULL);
}

/* Until the message queue is built, the file answers as one whose table lacks these operations. */
ssize_t tolm_read_0(struct file *, char __user *, size_t, loff_t *)
{
    return -EINVAL;
}

ssize_t tolm_write_0(struct file *, const char __user *, size_t, loff_t *)
{
    return -EINVAL;
}

unsigned int tolm_poll_0(struct file *, poll_table *)
{
    return DEFAULT_POLLMASK;
}

void tolm_snd_message(const void *, int)
{
    struct tolm_msg_channel *ch = &tolm_global.msg_channel;

    /* No file holds a reader side yet, so the message is dropped; the reader is woken all the same.
     */
    down(&ch->common.sema);
    up(&ch->common.sema);
    wake_up(&ch->read_wq);
}
EXPORT_SYMBOL_GPL(tolm_snd_message);
