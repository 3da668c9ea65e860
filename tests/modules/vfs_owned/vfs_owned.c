/*
 * Registers a character device whose operations name this module as owner, so an open file pins
 * the module. Major 0 requests a dynamic number, kept for cleanup.
 */
#include <linux/fs.h>
#include <linux/module.h>

MODULE_LICENSE("GPL");

static int major;
module_param(major, int, 0);

static int registered;

static const struct file_operations owned_fops = {
    .owner = THIS_MODULE,
};

int init_module(void)
{
    int r = register_chrdev(major, "vfs_owned", &owned_fops);

    if (r < 0)
        return r;
    registered = major ? major : r;
    return 0;
}

void cleanup_module(void)
{
    unregister_chrdev(registered, "vfs_owned");
}
