/*
 * Sleeps in init for sleep_s seconds, one by default, before the load completes; also exports
 * slow_init_value for another module.
 */
#include <linux/jiffies.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/sched.h>

MODULE_LICENSE("GPL");

static int sleep_s = 1;
module_param(sleep_s, int, 0);

extern "C" int slow_init_value(void)
{
    return 5;
}
EXPORT_SYMBOL(slow_init_value);

int init_module(void)
{
    schedule_timeout_uninterruptible(sleep_s * HZ);
    printk(KERN_INFO "slow_init: init done\n");
    return 0;
}

void cleanup_module(void) {}
