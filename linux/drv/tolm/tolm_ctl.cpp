#include <linux/module.h>
#include <linux/kernel.h>
#include <linux/fs.h>
#include <linux/errno.h>
#include <linux/semaphore.h>

#include "tolm.h"
#include "tolm_ops.h"
#include "trace.h"

int tolm_open_ioctl(struct inode *, struct file *file)
{
    struct tolm_ctl_channel *ch = &tolm_global.ctl_channel;

    if (file->private_data)
        ch = static_cast<struct tolm_ctl_channel *>(file->private_data);
    if (down_interruptible(&ch->sema))
        return -ERESTARTSYS;
    ch->open_count++;
    file->private_data = ch;
    up(&ch->sema);
    __module_get(THIS_MODULE);
    return 0;
}

int tolm_release_ioctl(struct inode *inode, struct file *file)
{
    struct tolm_ctl_channel *ch;

    if (!inode || !file) {
        TRACE(TRACE_CRIT, "%p:%s() failed. Invalid argument\n", file, "tolm_release_ioctl");
        return -EINVAL;
    }
    ch = static_cast<struct tolm_ctl_channel *>(file->private_data);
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

/* Until the control commands are built, every command is one the device does not know. */
int tolm_ioctl(struct inode *, struct file *, unsigned int, unsigned long)
{
    return -ENOTTY;
}
