/*
 * Calls two tolm functions once from init, in process context; the log line shows that both calls
 * returned.
 */
#include <linux/kernel.h>
#include <linux/module.h>

#include "tolm.h"

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("calls tolm_snd_message and tolm_vinetic_int_dtmf_ind at load");

int init_module(void)
{
    static const char message[] = "hello";

    tolm_snd_message(message, sizeof(message) - 1);
    tolm_vinetic_int_dtmf_ind(5);
    printk(KERN_INFO "tolm_caller: called tolm\n");
    return 0;
}

void cleanup_module(void) {}
