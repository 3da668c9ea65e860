#include <memory>
#include <string>
#include <vector>

#include "fs/node_fops.h"
#include "fs/chrdev.h"
#include "fs/open_file.h"

namespace kernel
{

namespace
{

ssize_t generic_read_dir(struct file *, char __user *, size_t, loff_t *)
{
    return -EISDIR;
}

// The kernel's chrdev_open: the registration covering the node's number gives the table. An open
// file holds the registration's owner twice, as the kernel counts it: once for the device and once
// for the table (fops_get).
int chrdev_open(struct inode *inode, struct file *filp)
{
    const struct file_operations *fops = chrdev_fops(inode->i_rdev);
    if (!fops)
        return -ENXIO;
    struct module *owner = fops->owner;
    if (!try_module_get(owner))
        return -ENXIO;
    if (!try_module_get(owner)) {
        module_put(owner);
        return -ENXIO;
    }
    filp->f_op = fops;
    if (fops->open) {
        int ret = fops->open(inode, filp);
        if (ret) {
            module_put(owner);
            return ret;
        }
    }
    file_hold_device(filp, owner);
    return 0;
}

int no_device_open(struct inode *, struct file *)
{
    return -ENXIO;
}

} // namespace

const struct file_operations dir_fops = {
    .read = generic_read_dir,
};

const struct file_operations def_chr_fops = {
    .open = chrdev_open,
};

const struct file_operations no_device_fops = {
    .open = no_device_open,
};

} // namespace kernel
