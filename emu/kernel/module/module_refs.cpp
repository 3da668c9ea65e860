/*
 * Keeps the reference count of a module in the ModuleRecord that its emu field points to. The get
 * and put functions accept a null module and module_refcount does not.
 */
#include "kernel/ksyms.h"
#include "module/module_record.h"

namespace kernel
{

namespace
{
ModuleRecord *record(struct module *m)
{
    return static_cast<ModuleRecord *>(m->emu);
}
} // namespace

void __module_get(struct module *m)
{
    if (m)
        ++record(m)->refs;
}
KERNEL_EXPORT(__module_get);

int try_module_get(struct module *m)
{
    // Null means code built into the kernel, which cannot be unloaded, so the get succeeds
    // uncounted.
    if (!m)
        return 1;
    ModuleRecord *r = record(m);
    // A module still in the coming state does give references.
    if (r->state == ModuleState::going)
        return 0;
    ++r->refs;
    return 1;
}
KERNEL_EXPORT(try_module_get);

void module_put(struct module *m)
{
    if (!m)
        return;
    ModuleRecord *r = record(m);
    --r->refs;
    // An unload waiting for the last reference rechecks the count.
    if (r->state == ModuleState::going && r->waiter)
        wake_up_process(r->waiter);
}
KERNEL_EXPORT(module_put);

unsigned int module_refcount(struct module *m)
{
    return static_cast<unsigned int>(record(m)->refs);
}
KERNEL_EXPORT(module_refcount);

} // namespace kernel
