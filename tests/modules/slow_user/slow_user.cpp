/*
 * Logs the value 5 that slow_init exports, so it depends on slow_init.
 */
#include <linux/kernel.h>
#include <linux/module.h>

MODULE_LICENSE("GPL");

extern "C" int slow_init_value(void);

int init_module(void)
{
    printk(KERN_INFO "slow_user: %d\n", slow_init_value());
    return 0;
}

void cleanup_module(void) {}
