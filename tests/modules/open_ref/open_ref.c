/*
 * Registers a device whose open files hold the module in one of two ways: through the table's
 * owner field if by_owner is set, otherwise through a reference counted by hand in open and
 * release.
 */
#include <linux/fs.h>
#include <linux/module.h>

MODULE_LICENSE("GPL");

static int by_owner;
module_param(by_owner, int, 0);
static int major;
module_param(major, int, 0);

static int counting_open(struct inode *inode, struct file *file)
{
    (void)inode;
    (void)file;
    __module_get(THIS_MODULE);
    return 0;
}

static int counting_release(struct inode *inode, struct file *file)
{
    (void)inode;
    (void)file;
    module_put(THIS_MODULE);
    return 0;
}

static const struct file_operations owned_fops = {
    .owner = THIS_MODULE,
};

static const struct file_operations counting_fops = {
    .open = counting_open,
    .release = counting_release,
};

int init_module(void)
{
    int r = register_chrdev(major, "open_ref", by_owner ? &owned_fops : &counting_fops);

    if (r < 0)
        return r;
    /* A requested major comes back as 0, a dynamic one as its number. */
    if (major == 0)
        major = r;
    return 0;
}

void cleanup_module(void)
{
    unregister_chrdev(major, "open_ref");
}
