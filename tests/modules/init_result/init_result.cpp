/*
 * Init returns whatever the result parameter holds, so the loader chooses between success and an
 * error.
 */
#include <linux/kernel.h>
#include <linux/module.h>

MODULE_LICENSE("GPL");

static int result;
module_param(result, int, 0);

int init_module(void)
{
    printk(KERN_INFO "init_result: refcount in init %u\n", module_refcount(THIS_MODULE));
    return result;
}

void cleanup_module(void)
{
    printk(KERN_INFO "init_result: cleanup\n");
}
