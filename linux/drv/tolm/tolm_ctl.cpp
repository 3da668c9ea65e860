#include <linux/module.h>
#include <linux/kernel.h>
#include <linux/fs.h>
#include <linux/errno.h>
#include <linux/semaphore.h>

#include "tolm.h"
#include "tolm_ops.h"
#include "tolm_channel.h"
#include "trace.h"

int tolm_open_ioctl(struct inode *, struct file *file)
{
    return tolm_channel_open(file, &tolm_global.ctl_channel.common, NULL);
}

int tolm_release_ioctl(struct inode *inode, struct file *file)
{
    return tolm_channel_release(inode, file, "tolm_release_ioctl", NULL);
}

/* Until the control commands are built, every command is one the device does not know. */
int tolm_ioctl(struct inode *, struct file *, unsigned int, unsigned long)
{
    return -ENOTTY;
}
