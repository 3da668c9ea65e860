/*
 * Routes an open of the device to the minor it names. tolm_open looks the minor up in tolm_minors,
 * puts that minor's table into the file and calls its open, so later calls on the file reach the
 * minor's operations directly.
 */
#include <linux/kernel.h>
#include <linux/fs.h>
#include <linux/errno.h>

#include "tolm.h"
#include "tolm_ops.h"
#include "trace.h"

/* Indexed by minor number. Each minor below TOLM_MINOR_COUNT needs a row, since init_module calls
   init and tolm_open reads fops without a null test. */
const struct tolm_minor tolm_minors[TOLM_MINOR_COUNT] = {
    [TOLM_MINOR_MSG] = {&tolm_fops_0, tolm_msg_channel_init},
    [TOLM_MINOR_EVENT] = {&tolm_fops_1, tolm_event_channel_init},
    [TOLM_MINOR_CTL] = {&tolm_fops_2, tolm_ctl_channel_init},
};

static int tolm_open(struct inode *inode, struct file *file)
{
    const struct file_operations *fops, *prev;
    unsigned int minor;
    int r;

    if (!inode || !file) {
        TRACE(TRACE_CRIT, "%p:%s() failed. Invalid argument\n", file, __func__);
        return -EINVAL;
    }
    minor = iminor(inode);
    if (minor >= TOLM_MINOR_COUNT) {
        TRACE(TRACE_CRIT, "%p:%s() failed. Referenced unknown minor[%d]\n", file, __func__,
              (int)minor);
        return -ENODEV;
    }
    fops = tolm_minors[minor].fops;
    ASSERT(fops->open != NULL);
    if (!fops->open)
        return -ENODEV;

    /* Installing a table takes no module reference: none of them names an owner. */
    prev = file->f_op;
    file->f_op = fops;
    r = fops->open(inode, file);
    /* A failed open leaves the file with the table it came with. */
    if (r != 0)
        file->f_op = prev;
    return r;
}

/* An absent operation gets the kernel's default. */
const struct file_operations tolm_fops = {
    .open = tolm_open,
};
