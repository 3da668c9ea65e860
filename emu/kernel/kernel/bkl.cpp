#include "kernel/debug.h"
#include "kernel/ksyms.h"
#include "kernel/sched.h"
#include "linux/smp_lock.h"

// The big kernel lock. Its holder gives it up while it sleeps and takes it back when it runs
// again; on one CPU without preemption nobody else can want it in between, so the lock is the
// depth of the holder's nesting.

namespace kernel
{

extern "C" {

void lock_kernel(void)
{
    current_task()->bkl_depth++;
}
KERNEL_EXPORT(lock_kernel);

void unlock_kernel(void)
{
    Task *t = current_task();
    if (t->bkl_depth == 0) {
        report_bug("BUG: unlock_kernel without lock_kernel by %s/%d, called from %s", t->ts.comm,
                   t->ts.pid, code_location(__builtin_return_address(0)).c_str());
        return;
    }
    t->bkl_depth--;
}
KERNEL_EXPORT(unlock_kernel);

int kernel_locked(void)
{
    return current_task()->bkl_depth > 0;
}
KERNEL_EXPORT(kernel_locked);

} // extern "C"

} // namespace kernel
