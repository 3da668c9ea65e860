/*
 * Logs a counter and a string that it modifies, so data kept from an earlier load would show as
 * loads=2 data=Pristine.
 */
#include <linux/kernel.h>
#include <linux/module.h>

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("counts its loads in a static variable");

static int loads;
static char initialised[] = "pristine";

int init_module(void)
{
    ++loads;
    printk(KERN_INFO "fresh_data: loads=%d data=%s\n", loads, initialised);
    initialised[0] = 'P';
    return 0;
}

void cleanup_module(void) {}
