#ifndef EMU_KERNEL_SCHED_H
#define EMU_KERNEL_SCHED_H

// Tasks: every user process, kernel thread and interrupt of the one CPU has a task record. The
// part modules see is task_struct (linux/sched.h); its emu field points back to the Task.

#include <atomic>
#include <cstdint>
#include <memory>

#include "kernel/signal.h"
#include "linux/sched.h"

namespace kernel
{

namespace host
{
class Context;
}

struct FileTable;    // the file layer's open files of a process
struct AddressSpace; // mm/address_space.h
struct Process;      // a process's user code and what it is given to run
struct UserSide;     // the stack a process's user code runs on (kernel/user_side.h)
struct KThread;      // a kernel thread's function and stop request

enum class TaskKind {
    process,
    kernel_thread,
    // A host thread that enters the kernel from outside (the clock, the console's controls); it
    // runs as an interrupt of the CPU: pid 0, no address space, never sleeps.
    interrupt,
};

// Where the task's thread is, for the scheduler and settle().
enum class TaskMode {
    idle,   // a process with no user code to run
    user,   // running user code
    kernel, // running kernel code, waiting for the CPU, or asleep in the kernel
    dead,
};

struct Task {
    Task(TaskKind kind, pid_t pid, const char *name);
    ~Task();
    Task(const Task &) = delete;
    Task &operator=(const Task &) = delete;

    struct task_struct ts {
    };
    const TaskKind kind;

    FileTable *files = nullptr;       // set by files_init, cleared by files_exit
    std::unique_ptr<AddressSpace> mm; // user processes only
    SignalState signals;
    Task *parent = nullptr;

    // The locking state of the code this task runs; a task that sleeps keeps its own.
    int spinlocks_held = 0;
    bool irqs_disabled = false;
    int bkl_depth = 0;
    bool in_timer = false; // an interrupt task running timer expiries

    // Scheduler state, guarded by the scheduler's mutex (kernel/cpu.h).
    TaskMode mode;
    bool asleep = false; // gave up the CPU until woken
    bool queued = false; // on the run queue
    // The task's thread waits on this word: for its turn (it changes when the task is given the
    // CPU), or for the end of its kernel code on its stack.
    std::atomic<std::uint32_t> turn{0};
    std::atomic<bool> parked{false}; // the thread sleeps on turn
    std::atomic<bool> next_in_line{false};
    // Kernel code on a stack of its own (a kernel thread's, a process's system call): the host
    // thread that hands the task the CPU runs it there until it gives the CPU up (kernel/cpu.h).
    std::unique_ptr<host::Context> stack;
    std::atomic<bool> on_stack{false}; // its kernel code runs on the stack now
    bool carried = false;              // a host thread is running the stack
    // A process's piece of kernel code on its stack, until its return to user mode.
    void (*stack_code)(void *arg) = nullptr;
    void *stack_arg = nullptr;
    bool stack_code_ended = false; // it ended; the stack is saved once its runner has it back
    std::atomic<bool> stack_code_done{false}; // told to the process's own thread

    Process *process = nullptr;
    UserSide *user = nullptr;
    KThread *kthread = nullptr;
};

// The task this thread runs; a host thread that is no task gets its interrupt task. Kernel code on
// a task's stack may go on on another host thread after a sleep: read it anew after one.
Task *current_task();
// The thread's own interrupt task (pid 0, "swapper"), made on first use.
Task *interrupt_task();
// The thread runs t from now on (null: its interrupt task); returns the task it ran before.
Task *set_current_task(Task *t);
inline Task *task_of(struct task_struct *ts)
{
    return static_cast<Task *>(ts->emu);
}
// A live process or kernel thread, or null.
Task *find_task(pid_t pid);
// Registers a new process or kernel thread under the next free pid; the table owns it.
Task *task_create(TaskKind kind, const char *name);
// Runs fn on every task that is not dead, in pid order.
template <class F>
void for_each_task(F &&fn);

// True where sleeping is not allowed: timer context, interrupts disabled or a spinlock held.
bool in_atomic_context(const Task *t);

// Gives up the CPU without the atomic-context check (the callers made their own).
void __schedule();
// Wakes the task if its state is in mode: it becomes runnable and runs when the CPU is free.
bool try_to_wake_up(Task *t, long mode);

// The task table, for the boot code.
void tasks_reset();
std::size_t task_count();
Task *task_at(std::size_t index); // in pid order, dead ones included

template <class F>
void for_each_task(F &&fn)
{
    for (std::size_t i = 0, n = task_count(); i < n; i++) {
        Task *t = task_at(i);
        if (t->mode != TaskMode::dead)
            fn(t);
    }
}

} // namespace kernel

#endif
