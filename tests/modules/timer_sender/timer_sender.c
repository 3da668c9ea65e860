/*
 * Sends one message from a timer handler, which runs in interrupt context and cannot sleep, and
 * logs once the call returns.
 */
#include <linux/jiffies.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/timer.h>

#include "tolm.h"

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("calls tolm_snd_message from a timer, one tick after load");

static struct timer_list send_timer;

static void send_expired(unsigned long data)
{
    static const char message[] = "tick";

    (void)data;
    /* Sends "tick" without its terminator: 5 - 1 = 4 bytes. */
    tolm_snd_message(message, sizeof(message) - 1);
    printk(KERN_INFO "timer_sender: sent from the timer\n");
}

int init_module(void)
{
    setup_timer(&send_timer, send_expired, 0);
    mod_timer(&send_timer, jiffies + 1);
    return 0;
}

void cleanup_module(void)
{
    del_timer(&send_timer);
}
