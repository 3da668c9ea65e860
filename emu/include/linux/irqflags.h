#ifndef _EMU_LINUX_IRQFLAGS_H
#define _EMU_LINUX_IRQFLAGS_H

#include "types.h"

__KERNEL_API_BEGIN

/* Interrupts of the one CPU: while they are disabled, timer expiries wait and sleeping is a BUG. */
unsigned long arch_local_irq_save(void);
void arch_local_irq_restore(unsigned long flags);
void local_irq_disable(void);
void local_irq_enable(void);
int irqs_disabled(void);

__KERNEL_API_END

#define local_irq_save(flags)                                                                      \
    do {                                                                                           \
        (flags) = arch_local_irq_save();                                                           \
    } while (0)
#define local_irq_restore(flags) arch_local_irq_restore(flags)

#endif
