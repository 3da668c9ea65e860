/*
 * Keeps one timer running from load to unload: the handler adds it again, period jiffies ahead.
 */
#include <linux/jiffies.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/moduleparam.h>
#include <linux/timer.h>

MODULE_LICENSE("GPL");

static int period = 100;
module_param(period, int, 0);

static struct timer_list tick_timer;

static void periodic_expiry(unsigned long data)
{
    (void)data;
    /* An expired timer is no longer pending, so add_timer may take it again. */
    tick_timer.expires = jiffies + period;
    add_timer(&tick_timer);
}

int init_module(void)
{
    setup_timer(&tick_timer, periodic_expiry, 0);
    tick_timer.expires = jiffies + period;
    add_timer(&tick_timer);
    return 0;
}

void cleanup_module(void)
{
    del_timer(&tick_timer);
}
