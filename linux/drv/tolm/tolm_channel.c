/*
 * Keeps a channel's open_count in step with its files and the module's use count, leaving what
 * differs between channels to optional callbacks.
 */
#include <linux/module.h>
#include <linux/kernel.h>
#include <linux/fs.h>
#include <linux/errno.h>
#include <linux/semaphore.h>

#include "tolm_channel.h"
#include "trace.h"

void tolm_channel_init(struct tolm_channel *chan)
{
    sema_init(&chan->sema, 1);
}

int tolm_channel_open(struct file *file, struct tolm_channel *own, tolm_admit_t admit)
{
    struct tolm_channel *chan = own;
    int r = 0;

    if (file->private_data)
        chan = file->private_data;
    /* A signal here ends the open before anything has changed, so it can simply be restarted. */
    if (down_interruptible(&chan->sema))
        return -ERESTARTSYS;
    if (admit)
        r = admit(file, chan);
    /* A refused file must leave no count or module reference behind, because the kernel calls no
       release for a failed open. */
    if (r)
        goto out;
    chan->open_count++;
    file->private_data = chan;
    __module_get(THIS_MODULE);
out:
    up(&chan->sema);
    return r;
}

int tolm_channel_release(struct inode *inode, struct file *file, const char *name,
                         tolm_teardown_t teardown)
{
    struct tolm_channel *chan;

    if (!inode || !file) {
        TRACE(TRACE_CRIT, "%p:%s() failed. Invalid argument\n", file, name);
        return -EINVAL;
    }
    chan = file->private_data;
    ASSERT(chan != NULL);
    if (!chan)
        return 0;
    /* Waits for the lock without giving up on signals, so that the file always goes. */
    down(&chan->sema);
    /* Runs ahead of the decrement, so the last file's teardown sees open_count 1, not 0. */
    if (teardown)
        teardown(file, chan);
    chan->open_count--;
    up(&chan->sema);
    module_put(THIS_MODULE);
    return 0;
}
