/*
 * Init returns success with local interrupts still disabled.
 */
#include <linux/irqflags.h>
#include <linux/module.h>

MODULE_LICENSE("GPL");

int init_module(void)
{
    local_irq_disable();
    return 0;
}

void cleanup_module(void) {}
