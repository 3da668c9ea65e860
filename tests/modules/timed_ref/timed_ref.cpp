/*
 * Holds a reference on itself until a timer drops it hold_ms milliseconds later, which refuses a
 * normal unload meanwhile.
 */
#include <linux/jiffies.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/timer.h>

MODULE_LICENSE("GPL");

static int hold_ms = 1000;
module_param(hold_ms, int, 0);

static struct timer_list release_timer;

static void release_reference(unsigned long)
{
    printk(KERN_INFO "timed_ref: reference dropped\n");
    module_put(THIS_MODULE);
}

int init_module(void)
{
    // Taken before the timer is armed, so the handler's module_put has a reference to drop.
    __module_get(THIS_MODULE);
    setup_timer(&release_timer, release_reference, 0);
    release_timer.expires = jiffies + msecs_to_jiffies(hold_ms);
    add_timer(&release_timer);
    return 0;
}

void cleanup_module(void)
{
    del_timer(&release_timer);
    printk(KERN_INFO "timed_ref: cleanup\n");
}
