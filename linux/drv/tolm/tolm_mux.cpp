#include <linux/kernel.h>
#include <linux/fs.h>
#include <linux/errno.h>

#include "tolm.h"
#include "tolm_ops.h"
#include "trace.h"

/*
 * An absent operation gets the kernel's default. No table names an owner, so opening a file takes
 * no module reference of its own.
 */
const struct file_operations tolm_fops = {
    .open = tolm_open,
};

const struct file_operations tolm_fops_0 = {
    .read = tolm_read_0,
    .write = tolm_write_0,
    .poll = tolm_poll_0,
    .ioctl = tolm_ioctl,
    .open = tolm_open_0,
    .release = tolm_release_0,
};

const struct file_operations tolm_fops_1 = {
    .read = tolm_read_1,
    .write = tolm_write_1,
    .poll = tolm_poll_1,
    .ioctl = tolm_ioctl,
    .open = tolm_open_1,
    .release = tolm_release_1,
};

const struct file_operations tolm_fops_2 = {
    .ioctl = tolm_ioctl,
    .open = tolm_open_ioctl,
    .release = tolm_release_ioctl,
};

static const struct file_operations *tolm_minor_fops(unsigned int minor)
{
    switch (minor) {
    case TOLM_MINOR_MSG:
        return &tolm_fops_0;
    case TOLM_MINOR_EVENT:
        return &tolm_fops_1;
    case TOLM_MINOR_CTL:
        return &tolm_fops_2;
    default:
        return NULL;
    }
}

int tolm_open(struct inode *inode, struct file *file)
{
    const struct file_operations *fops, *prev;
    unsigned int minor;
    int r;

    if (!inode || !file) {
        TRACE(TRACE_CRIT, "%p:%s() failed. Invalid argument\n", file, "tolm_open");
        return -EINVAL;
    }
    minor = iminor(inode);
    fops = tolm_minor_fops(minor);
    if (!fops) {
        TRACE(TRACE_CRIT, "%p:%s() failed. Referenced unknown minor[%d]\n", file, "tolm_open",
              (int)minor);
        return -ENODEV;
    }
    ASSERT(fops->open != NULL);
    if (!fops->open)
        return -ENODEV;

    /* Installing a table takes no module reference: none of them names an owner. */
    prev = file->f_op;
    file->f_op = fops;
    r = fops->open(inode, file);
    if (r != 0)
        file->f_op = prev;
    return r;
}
