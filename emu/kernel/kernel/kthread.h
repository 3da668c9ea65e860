#ifndef EMU_KERNEL_KTHREAD_H
#define EMU_KERNEL_KTHREAD_H

// Kernel threads at shutdown: each is asked to stop, as kthread_stop does, and once the board has
// settled their host threads are joined; one that did not end is reported and left behind.

namespace kernel
{

void kthreads_stop_all();
void kthreads_reap();

} // namespace kernel

#endif
