#include <memory>
#include <vector>

#include "kernel/cpu.h"
#include "kernel/debug.h"
#include "kernel/ksyms.h"
#include "kernel/kthread.h"
#include "host/context.h"
#include "kernel/sched.h"
#include "linux/errno.h"
#include "linux/kernel.h"
#include "linux/sched.h"

namespace kernel
{

struct KThread {
    int (*fn)(void *data) = nullptr;
    void *data = nullptr;
    bool should_stop = false;
    bool exited = false;
    int result = 0;
    Task *stopper = nullptr; // the task waiting in kthread_stop
};

namespace
{

// Kernel threads since boot; only the CPU's holder touches it. Never destroyed (see processes).
std::vector<Task *> &kthreads()
{
    static auto *v = new std::vector<Task *>;
    return *v;
}

// Kernel threads that could not end at shutdown: their records stay reachable, with what their
// suspended stacks point to.
std::vector<Task *> &hung_kthreads()
{
    static auto *v = new std::vector<Task *>;
    return *v;
}

// Runs on the thread's own stack, carried by the host thread that gives it the CPU.
void kthread_main(void *arg) noexcept
{
    Task *t = static_cast<Task *>(arg);
    KThread *k = t->kthread;
    // A thread stopped before it ever ran does not run its function.
    int result = k->should_stop ? -EINTR : k->fn(k->data);
    if (t->spinlocks_held || t->irqs_disabled || t->bkl_depth)
        report_bug("BUG: kernel thread %s/%d exited with a lock held or interrupts disabled",
                   t->ts.comm, t->ts.pid);
    k->result = result;
    k->exited = true;
    if (k->stopper)
        try_to_wake_up(k->stopper, TASK_NORMAL);
    cpu_exit(t);
}

} // namespace

extern "C" {

struct task_struct *kthread_run_fn(int (*fn)(void *data), void *data, const char *name)
{
    Task *t = task_create(TaskKind::kernel_thread, name);
    t->kthread = new KThread;
    t->kthread->fn = fn;
    t->kthread->data = data;
    kthreads().push_back(t);
    // It runs once the creator gives up the CPU, like any task that was woken.
    t->stack = std::make_unique<host::Context>(kthread_main, t);
    t->on_stack.store(true, std::memory_order_relaxed);
    t->asleep = true;
    cpu_make_runnable(t);
    return &t->ts;
}
KERNEL_EXPORT(kthread_run_fn);

int kthread_should_stop(void)
{
    KThread *k = current_task()->kthread;
    return k && k->should_stop;
}
KERNEL_EXPORT(kthread_should_stop);

int kthread_stop(struct task_struct *ts)
{
    Task *t = task_of(ts);
    KThread *k = t->kthread;
    if (!k) {
        report_bug("BUG: kthread_stop of %s/%d, which is no kernel thread", ts->comm, ts->pid);
        return -EINVAL;
    }
    might_sleep_at("kthread_stop", __builtin_return_address(0));
    k->should_stop = true;
    if (!k->exited) {
        Task *self = current_task();
        k->stopper = self;
        try_to_wake_up(t, TASK_NORMAL);
        for (;;) {
            self->ts.state = TASK_UNINTERRUPTIBLE;
            if (k->exited)
                break;
            __schedule();
        }
        self->ts.state = TASK_RUNNING;
        k->stopper = nullptr;
    }
    return k->result;
}
KERNEL_EXPORT(kthread_stop);

} // extern "C"

void kthreads_stop_all()
{
    with_cpu([] {
        for (Task *t : kthreads()) {
            if (t->kthread->exited)
                continue;
            t->kthread->should_stop = true;
            try_to_wake_up(t, TASK_NORMAL);
        }
    });
}

void kthreads_reap()
{
    std::vector<Task *> all;
    with_cpu([&] { all.swap(kthreads()); });
    for (Task *t : all) {
        bool ended = with_cpu([t] { return t->kthread->exited; });
        if (!ended) {
            with_cpu(
                [t] { report_bug("INFO: task %s:%d blocked at shutdown", t->ts.comm, t->ts.pid); });
            hung_kthreads().push_back(t);
            continue;
        }
        t->stack.reset();
        delete t->kthread;
        t->kthread = nullptr;
    }
}

} // namespace kernel
