/*
 * Saves and disables this CPU's interrupts, then restores the state the caller hands back.
 */
#include <linux/irqflags.h>

#include "tolm_kapi.h"

unsigned long tolm_k_local_irq_save(void)
{
    unsigned long flags;

    local_irq_save(flags);
    return flags;
}

void tolm_k_local_irq_restore(unsigned long flags)
{
    local_irq_restore(flags);
}
