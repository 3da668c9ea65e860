#include <linux/errno.h>
#include <linux/fs.h>
#include <linux/module.h>
#include <linux/proc_fs.h>
#include <linux/slab.h>

MODULE_LICENSE("GPL");

static int leak_block;
module_param(leak_block, int, 0);
static int leak_chrdev;
module_param(leak_chrdev, int, 0);
static int leak_proc;
module_param(leak_proc, int, 0);
static int fail_init;
module_param(fail_init, int, 0);

static const struct file_operations leaky_fops = {};
static void *block;
static int major;

int init_module(void)
{
    block = kmalloc(32, GFP_KERNEL);
    major = register_chrdev(0, "leaky", &leaky_fops);
    create_proc_entry("leaky", 0, NULL);
    return fail_init ? -EIO : 0;
}

void cleanup_module(void)
{
    if (!leak_block)
        kfree(block);
    if (!leak_chrdev)
        unregister_chrdev(major, "leaky");
    if (!leak_proc)
        remove_proc_entry("leaky", NULL);
}
