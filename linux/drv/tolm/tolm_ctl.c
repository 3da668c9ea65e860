#include <linux/kernel.h>
#include <linux/fs.h>

#include "tolm.h"
#include "tolm_ops.h"
#include "tolm_channel.h"

static int tolm_open_ioctl(struct inode *inode, struct file *file)
{
    (void)inode;
    return tolm_channel_open(file, &tolm_global.ctl_channel.common, NULL);
}

static int tolm_release_ioctl(struct inode *inode, struct file *file)
{
    return tolm_channel_release(inode, file, __func__, NULL);
}

const struct file_operations tolm_fops_2 = {
    .open = tolm_open_ioctl,
    .release = tolm_release_ioctl,
};

void tolm_ctl_channel_init(void)
{
    tolm_channel_init(&tolm_global.ctl_channel.common);
}
