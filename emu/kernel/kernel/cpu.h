#ifndef EMU_KERNEL_CPU_H
#define EMU_KERNEL_CPU_H

// The one CPU. A task holds it while it runs kernel code and gives it up only when it sleeps or
// returns to user mode; the next task in wake-up order gets it. Host threads that are no task
// (the clock, the console's controls) take it as an interrupt of the CPU.
//
// Kernel code runs on a stack of its own (host/context.h): a kernel thread's always, a process's
// system calls (cpu_run_on_stack). Handed the CPU, such a task is run by the host thread that
// handed it over (a process returning to user mode or going to sleep, the clock's interrupt) until
// it gives the CPU up; the process's user side (kernel/user_side.h) gives its host thread up
// meanwhile and runs again at the call's end. A hand-over between tasks on their stacks so wakes
// no host thread. Other kernel code (an interrupt, the
// process's own entries outside a call) waits on its host thread for its task's turn: the task
// first in line spins for a moment while the CPU's holder runs, every other one sleeps.

#include <mutex>
#include <type_traits>

#include "host/park.h"
#include "host/watch.h"

namespace kernel
{

struct Task;
enum class TaskMode;

// The scheduler's mutex: guards the run queue, every task's mode, asleep and queued flags, and
// the work queues of processes. Held only for moments, never while kernel code runs.
using SchedLock = std::unique_lock<host::Mutex>;
SchedLock sched_lock();

// The calling thread's task leaves user mode and waits for its turn.
void cpu_enter(Task *t);
// Back to user mode: the CPU goes to the next runnable task.
void cpu_leave(Task *t);
// A task's thread is about to end: the CPU goes to the next runnable task.
void cpu_exit(Task *t);
// The task that holds the CPU, or null.
Task *cpu_owner();
// Gives up the CPU until the task is woken and its turn comes (sched_lock not held).
void cpu_sleep(Task *t);
// Lets every runnable task run first when there is one; the task stays runnable.
void cpu_yield(Task *t);
// Runs code(arg) on the stack of t, the calling thread's process, and returns at its end. The code
// must enter the kernel and leave it (or end the process) and catch what it throws.
void cpu_run_on_stack(Task *t, void (*code)(void *arg), void *arg);
// Puts a sleeping task on the run queue; the caller holds the CPU.
void cpu_make_runnable(Task *t);
// Sets a process's mode (idle or user) while it is off the CPU; call with sched_lock held.
void cpu_set_mode(Task *t, TaskMode mode);

// Kernel code run from a host thread: as the thread's own process when it is one in user mode,
// as an interrupt of the CPU otherwise. Nested use on a thread that holds the CPU runs directly.
class CpuSection
{
  public:
    CpuSection();
    ~CpuSection();
    CpuSection(const CpuSection &) = delete;
    CpuSection &operator=(const CpuSection &) = delete;

  private:
    Task *entered_ = nullptr;
};

template <class F>
auto with_cpu(F &&fn) -> std::invoke_result_t<F &>
{
    CpuSection section;
    return fn();
}

// Kernel code run as an interrupt of the CPU (the clock's tick), also from a process's thread.
class InterruptSection
{
  public:
    InterruptSection();
    ~InterruptSection();
    InterruptSection(const InterruptSection &) = delete;
    InterruptSection &operator=(const InterruptSection &) = delete;

  private:
    Task *interrupted_;
};

template <class F>
auto in_interrupt(F &&fn) -> std::invoke_result_t<F &>
{
    InterruptSection section;
    return fn();
}

// Returns once nothing is runnable: every task asleep in the kernel, every process idle (the
// caller's own may be in user mode), and no host thread waiting for the CPU.
void settle();

// What the soft-lockup watchdog reads of the CPU, without the scheduler's mutex: its holder, how
// many times it changed hands (or its holder yielded it), and the host thread that runs the holder.
struct CpuWatch {
    Task *owner;
    unsigned long handovers; // wraps: only compared for a change
    host::ThreadId runner;
};
CpuWatch cpu_watch();
// The watchdog reported the holder stuck, or saw it give the CPU up since: while it is stuck,
// settle() returns (the board cannot settle).
void cpu_set_stuck(bool stuck);
bool cpu_stuck();

} // namespace kernel

#endif
