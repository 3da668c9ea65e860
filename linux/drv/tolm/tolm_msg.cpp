#include <linux/module.h>
#include <linux/kernel.h>
#include <linux/fs.h>
#include <linux/errno.h>
#include <linux/poll.h>
#include <linux/semaphore.h>
#include <linux/wait.h>

#include "tolm.h"
#include "tolm_ops.h"
#include "trace.h"

int tolm_open_0(struct inode *, struct file *file)
{
    struct tolm_msg_channel *ch = &tolm_global.msg_channel;

    if (file->private_data)
        ch = static_cast<struct tolm_msg_channel *>(file->private_data);
    if (down_interruptible(&ch->sema))
        return -ERESTARTSYS;
    ch->open_count++;
    file->private_data = ch;
    up(&ch->sema);
    __module_get(THIS_MODULE);
    return 0;
}

int tolm_release_0(struct inode *inode, struct file *file)
{
    struct tolm_msg_channel *ch;

    if (!inode || !file) {
        TRACE(TRACE_CRIT, "%p:%s() failed. Invalid argument\n", file, "tolm_release_0");
        return -EINVAL;
    }
    ch = static_cast<struct tolm_msg_channel *>(file->private_data);
    ASSERT(ch != NULL);
    if (!ch)
        return 0;
    /* A release always completes: it waits for the lock without giving up on signals. */
    down(&ch->sema);
    ch->open_count--;
    up(&ch->sema);
    module_put(THIS_MODULE);
    return 0;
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
    down(&ch->sema);
    up(&ch->sema);
    wake_up(&ch->read_wq);
}
EXPORT_SYMBOL_GPL(tolm_snd_message);
