#include "kernel/ksyms.h"
#include "kernel/sched.h"
#include "linux/irqflags.h"

// The interrupt flag of the one CPU, kept with the task that runs: a task that sleeps with
// interrupts disabled (a reported bug) gets its own state back when it runs again. The flags word
// has bit 0 set when interrupts were enabled, like the IE bit of the MIPS status register.

namespace kernel
{

namespace
{
constexpr unsigned long irq_enabled_bit = 1;
}

extern "C" {

unsigned long arch_local_irq_save(void)
{
    Task *t = current_task();
    unsigned long flags = t->irqs_disabled ? 0 : irq_enabled_bit;
    t->irqs_disabled = true;
    return flags;
}
KERNEL_EXPORT(arch_local_irq_save);

void arch_local_irq_restore(unsigned long flags)
{
    current_task()->irqs_disabled = !(flags & irq_enabled_bit);
}
KERNEL_EXPORT(arch_local_irq_restore);

void local_irq_disable(void)
{
    current_task()->irqs_disabled = true;
}
KERNEL_EXPORT(local_irq_disable);

void local_irq_enable(void)
{
    current_task()->irqs_disabled = false;
}
KERNEL_EXPORT(local_irq_enable);

int irqs_disabled(void)
{
    return current_task()->irqs_disabled ? 1 : 0;
}
KERNEL_EXPORT(irqs_disabled);

} // extern "C"

} // namespace kernel
