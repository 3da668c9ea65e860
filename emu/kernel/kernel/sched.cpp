#include <memory>
#include <mutex>
#include <vector>

#include "host/context.h"
#include "kernel/cpu.h"
#include "kernel/debug.h"
#include "kernel/ksyms.h"
#include "mm/address_space.h"
#include "kernel/sched.h"
#include "asm/uaccess.h"
#include "linux/kernel.h"
#include "linux/string.h"

namespace kernel
{

namespace
{

struct TaskTable {
    std::vector<std::unique_ptr<Task>> tasks; // in pid order
    pid_t next_pid = 1;
};

// Never destroyed: a hung task's thread may outlive the program's static objects.
TaskTable &table()
{
    static TaskTable *t = new TaskTable;
    return *t;
}

// Interrupt tasks of host threads that ended, for the next new thread. They are never freed: the
// thread that handed one the CPU may still be telling it so after its thread went on and ended.
struct SpareInterrupts {
    std::mutex mutex;
    std::vector<Task *> tasks;
};

SpareInterrupts &spare_interrupts()
{
    static auto *s = new SpareInterrupts;
    return *s;
}

// A host thread's interrupt task, given back when the thread ends.
struct InterruptTask {
    Task *task = nullptr;
    ~InterruptTask()
    {
        if (!task)
            return;
        SpareInterrupts &spare = spare_interrupts();
        std::lock_guard<std::mutex> lock(spare.mutex);
        spare.tasks.push_back(task);
    }
};

thread_local Task *this_thread_task = nullptr;
thread_local InterruptTask this_thread_interrupt;

Task *new_interrupt_task()
{
    SpareInterrupts &spare = spare_interrupts();
    {
        std::lock_guard<std::mutex> lock(spare.mutex);
        if (!spare.tasks.empty()) {
            Task *t = spare.tasks.back();
            spare.tasks.pop_back();
            return t;
        }
    }
    return new Task(TaskKind::interrupt, 0, "swapper");
}

} // namespace

// The thread-local variables are read only inside these, never inlined: a kernel thread that
// sleeps may go on on another host thread, and the compiler takes a thread-local variable's
// address for constant within one function.
__attribute__((noinline)) Task *interrupt_task()
{
    if (!this_thread_interrupt.task)
        this_thread_interrupt.task = new_interrupt_task();
    return this_thread_interrupt.task;
}

__attribute__((noinline)) Task *current_task()
{
    return this_thread_task ? this_thread_task : interrupt_task();
}

__attribute__((noinline)) Task *set_current_task(Task *t)
{
    Task *before = this_thread_task;
    this_thread_task = t;
    return before;
}

Task::Task(TaskKind k, pid_t pid, const char *name) : kind(k)
{
    ts.state = TASK_RUNNING;
    ts.pid = pid;
    ts.tgid = pid;
    strncpy(ts.comm, name, TASK_COMM_LEN - 1);
    ts.addr_limit = USER_DS;
    ts.emu = this;
    mode = kind == TaskKind::kernel_thread ? TaskMode::kernel : TaskMode::idle;
}

Task::~Task() = default;

Task *task_create(TaskKind kind, const char *name)
{
    TaskTable &tt = table();
    tt.tasks.push_back(std::make_unique<Task>(kind, tt.next_pid++, name));
    return tt.tasks.back().get();
}

Task *find_task(pid_t pid)
{
    for (auto &t : table().tasks)
        if (t->ts.pid == pid)
            return t->mode == TaskMode::dead ? nullptr : t.get();
    return nullptr;
}

std::size_t task_count()
{
    return table().tasks.size();
}

Task *task_at(std::size_t index)
{
    return table().tasks[index].get();
}

void tasks_reset()
{
    TaskTable &tt = table();
    // A task that could not end keeps its record: its thread still waits on it.
    for (auto &t : tt.tasks)
        if (t->mode != TaskMode::dead)
            (void)t.release();
    tt.tasks.clear();
    tt.next_pid = 1;
}

bool in_atomic_context(const Task *t)
{
    return t->in_timer || t->irqs_disabled || t->spinlocks_held > 0;
}

void __schedule()
{
    Task *t = current_task();
    if (t->kind == TaskKind::interrupt)
        panic("Aiee, scheduling in %s context", t->in_timer ? "timer" : "interrupt");
    if (t->ts.state == TASK_RUNNING) {
        cpu_yield(t);
        return;
    }
    if (t->ts.state == TASK_INTERRUPTIBLE && signal_pending(&t->ts)) {
        t->ts.state = TASK_RUNNING;
        return;
    }
    cpu_sleep(t);
}

bool try_to_wake_up(Task *t, long mode)
{
    if (!(t->ts.state & mode))
        return false;
    t->ts.state = TASK_RUNNING;
    cpu_make_runnable(t);
    return true;
}

extern "C" {

struct task_struct *get_current(void)
{
    return &current_task()->ts;
}
KERNEL_EXPORT(get_current);

void schedule(void)
{
    Task *t = current_task();
    if (in_atomic_context(t) && t->ts.state != TASK_RUNNING)
        report_atomic_sleep("schedule", __builtin_return_address(0));
    __schedule();
}
KERNEL_EXPORT(schedule);

int wake_up_process(struct task_struct *p)
{
    return try_to_wake_up(task_of(p), TASK_NORMAL);
}
KERNEL_EXPORT(wake_up_process);

void set_current_state_fn(long state)
{
    current_task()->ts.state = state;
}
KERNEL_EXPORT(set_current_state_fn);

} // extern "C"

} // namespace kernel
