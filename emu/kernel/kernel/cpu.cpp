#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "host/context.h"
#include "host/park.h"
#include "kernel/cpu.h"
#include "kernel/sched.h"
#include "kernel/user_side.h"

namespace kernel
{

namespace
{

// How long the task next in line spins for the CPU, while its holder runs, before its thread
// sleeps: about one short system call of the holder. A holder whose thread is still waking up is
// not spun for: on a loaded host the spinner could keep it from a processor.
constexpr int spin_limit = 200;

struct Cpu {
    host::Mutex mutex;
    // Written under the mutex; the task next in line reads it while it spins.
    std::atomic<Task *> owner{nullptr};
    // The holder's thread was asleep when it got the CPU and has not started to run yet.
    std::atomic<bool> owner_waking{false};
    std::deque<Task *> run_queue; // runnable tasks in wake-up order
    int in_user_mode = 0;         // processes running user code
    int settle_waiters = 0;
    std::condition_variable_any settled; // the board may have settled: settle() looks again
    std::atomic<std::uint32_t> settle_changes{0}; // one more before each notice of settled
    // For the soft-lockup watchdog: every hand-over counts, and the thread that runs the holder.
    std::atomic<unsigned long> handovers{0}; // lock-free on the 32-bit board too
    std::atomic<host::ThreadId> runner{0};
    bool stuck = false;
};

// Never destroyed: threads of hung tasks may still wait on it when the program ends.
Cpu &cpu()
{
    static Cpu *c = new Cpu;
    return *c;
}

void tell_settle(Cpu &c)
{
    c.settle_changes.fetch_add(1, std::memory_order_relaxed);
    c.settled.notify_all();
}

// Only what can make the board settled wakes settle(): the CPU free, nobody waiting for it, and at
// most one process (the caller's own) in user mode.
void notify_settled(Cpu &c)
{
    if (c.settle_waiters && !c.owner.load(std::memory_order_relaxed) && c.run_queue.empty() &&
        c.in_user_mode <= 1)
        tell_settle(c);
}

void set_mode(Cpu &c, Task *t, TaskMode mode)
{
    if (t->kind == TaskKind::process && t->mode == TaskMode::user)
        c.in_user_mode--;
    t->mode = mode;
    if (t->kind == TaskKind::process && mode == TaskMode::user)
        c.in_user_mode++;
}

// Wakes the task's thread from a wait on its turn word.
void wake_thread(Task *t)
{
    t->turn.fetch_add(1);
    if (t->parked.load())
        host::unpark(t->turn);
}

// Tells a task's thread that its turn came; a task on its stack has none: it is carried.
void signal_turn(Task *t)
{
    if (!t->on_stack.load(std::memory_order_relaxed))
        wake_thread(t);
}

// The first runnable task is next in line: its thread may spin for the CPU from now on, if it is
// awake. One asleep is left asleep until its turn: woken only to spin, it might well spin out and
// sleep again, and pay for two wake-ups.
void mark_next_in_line(Cpu &c)
{
    if (!c.run_queue.empty())
        c.run_queue.front()->next_in_line.store(true, std::memory_order_relaxed);
}

// The CPU goes to the first runnable task, or stays free. Returns the task whose thread is to be
// told, once the mutex is released: woken under it, the thread would run into it.
Task *hand_over(Cpu &c)
{
    c.handovers.fetch_add(1, std::memory_order_relaxed);
    if (c.run_queue.empty()) {
        c.owner_waking.store(false, std::memory_order_relaxed);
        c.owner.store(nullptr);
        notify_settled(c);
        return nullptr;
    }
    Task *next = c.run_queue.front();
    c.run_queue.pop_front();
    next->queued = false;
    next->asleep = false;
    next->next_in_line.store(false, std::memory_order_relaxed);
    c.owner_waking.store(!next->on_stack.load(std::memory_order_relaxed) && next->parked.load(),
                         std::memory_order_relaxed);
    c.owner.store(next);
    mark_next_in_line(c);
    return next;
}

void queue(Cpu &c, Task *t)
{
    t->queued = true;
    c.run_queue.push_back(t);
    mark_next_in_line(c);
}

// The calling thread runs the CPU's holder from now on.
void note_runner(Cpu &c)
{
    c.runner.store(host::this_thread(), std::memory_order_relaxed);
}

// The CPU's holder is running on some host thread, not waking up: worth spinning for.
bool owner_running(Cpu &c)
{
    return !c.owner_waking.load(std::memory_order_relaxed);
}

// A thread of its own waits until its task holds the CPU: spinning while the task is next in
// line, for a while, then asleep on its turn word. Called without the mutex.
void wait_turn(Cpu &c, Task *t)
{
    int spins = 0;
    for (;;) {
        if (c.owner.load(std::memory_order_acquire) == t) {
            c.owner_waking.store(false, std::memory_order_relaxed);
            note_runner(c);
            return;
        }
        if (spins < spin_limit && t->next_in_line.load(std::memory_order_relaxed) &&
            owner_running(c)) {
            spins++;
            host::spin_pause();
            continue;
        }
        std::uint32_t seen = t->turn.load();
        t->parked.store(true);
        // Checked again after parked is set: a hand-over after this sees it and unparks.
        if (c.owner.load() != t &&
            !(spins < spin_limit && t->next_in_line.load() && owner_running(c)))
            host::park(t->turn, seen);
        t->parked.store(false, std::memory_order_relaxed);
    }
}

// The stack came back to the thread that ran it: saved, so that another thread may run it from
// here on. A process's kernel code that ended there is told to the process's user side, which
// runs again unless it is the caller.
void stack_came_back(Task *k)
{
    k->carried = false;
    if (!k->stack_code_ended)
        return;
    k->stack_code_ended = false;
    k->stack_code_done.store(true, std::memory_order_release);
    if (k != current_task())
        user_side_kick(k->user);
}

// After giving up the CPU, off any stack but its own: while the CPU went to a task on its stack
// that no thread runs, this thread runs it until it gives the CPU up.
void carry(Cpu &c, SchedLock &lock)
{
    for (;;) {
        Task *k = c.owner.load(std::memory_order_relaxed);
        if (!k || !k->on_stack.load(std::memory_order_relaxed) || k->carried)
            return;
        k->carried = true;
        lock.unlock();
        Task *before = set_current_task(k);
        note_runner(c);
        k->stack->resume();
        set_current_task(before);
        lock.lock();
        stack_came_back(k);
    }
}

// A task gave up the CPU to next (or to nobody); the mutex is released. A task on its stack leaves
// the carrying to the thread its stack goes back to.
void after_hand_over(Cpu &c, SchedLock &lock, Task *t, Task *next)
{
    if (!t->on_stack.load(std::memory_order_relaxed) && next &&
        next->on_stack.load(std::memory_order_relaxed)) {
        carry(c, lock);
        lock.unlock();
        return;
    }
    lock.unlock();
    if (next)
        signal_turn(next);
}

// Waits for the turn of a task that gave the CPU up or waits for it: on its stack, by going back
// to the thread that runs it (it is carried on when its turn comes); else on its own thread.
void await_turn(Cpu &c, Task *t)
{
    if (t->on_stack.load(std::memory_order_relaxed))
        t->stack->yield();
    else
        wait_turn(c, t);
}

// A process's stack: each piece of kernel code given to it runs to its end, and the stack goes
// back to the thread that ran it.
void process_stack_main(void *arg) noexcept
{
    Task *t = static_cast<Task *>(arg);
    Cpu &c = cpu();
    for (;;) {
        t->stack_code(t->stack_arg);
        {
            std::lock_guard<host::Mutex> lock(c.mutex);
            t->on_stack.store(false, std::memory_order_relaxed);
            t->stack_code_ended = true;
        }
        t->stack->yield();
    }
}

} // namespace

SchedLock sched_lock()
{
    return SchedLock(cpu().mutex);
}

void cpu_enter(Task *t)
{
    Cpu &c = cpu();
    SchedLock lock(c.mutex);
    set_mode(c, t, TaskMode::kernel);
    if (!c.owner.load(std::memory_order_relaxed) && c.run_queue.empty()) {
        c.handovers.fetch_add(1, std::memory_order_relaxed);
        c.owner.store(t);
        note_runner(c);
        return;
    }
    queue(c, t);
    lock.unlock();
    await_turn(c, t);
}

void cpu_leave(Task *t)
{
    Cpu &c = cpu();
    SchedLock lock(c.mutex);
    set_mode(c, t, t->kind == TaskKind::process ? TaskMode::user : TaskMode::idle);
    after_hand_over(c, lock, t, hand_over(c));
}

void cpu_exit(Task *t)
{
    Cpu &c = cpu();
    SchedLock lock(c.mutex);
    set_mode(c, t, TaskMode::dead);
    if (c.owner.load(std::memory_order_relaxed) != t)
        return;
    Task *next = hand_over(c);
    after_hand_over(c, lock, t, next);
    if (t->kind == TaskKind::kernel_thread)
        t->stack->finish();
}

Task *cpu_owner()
{
    return cpu().owner.load();
}

void cpu_sleep(Task *t)
{
    Cpu &c = cpu();
    SchedLock lock(c.mutex);
    t->asleep = true;
    after_hand_over(c, lock, t, hand_over(c));
    // The hand-over that gives the CPU back marks the task awake: no lock is taken here, which
    // the task that woke it may still hold.
    await_turn(c, t);
}

void cpu_yield(Task *t)
{
    Cpu &c = cpu();
    SchedLock lock(c.mutex);
    // A yield is a way through the scheduler, as the watchdog counts them.
    c.handovers.fetch_add(1, std::memory_order_relaxed);
    if (c.run_queue.empty())
        return;
    queue(c, t);
    after_hand_over(c, lock, t, hand_over(c));
    await_turn(c, t);
}

void cpu_run_on_stack(Task *t, void (*code)(void *arg), void *arg)
{
    Cpu &c = cpu();
    if (!t->stack)
        t->stack = std::make_unique<host::Context>(process_stack_main, t);
    // Nobody looks at these while the process is in user mode.
    t->stack_code = code;
    t->stack_arg = arg;
    t->stack_code_done.store(false, std::memory_order_relaxed);
    t->on_stack.store(true, std::memory_order_relaxed);
    t->carried = true;
    note_runner(c);
    t->stack->resume();
    SchedLock lock(c.mutex);
    stack_came_back(t);
    carry(c, lock);
    // The code asleep or waiting for the CPU: the user side gives its host thread up until the
    // thread that runs the code to its end makes it ready.
    while (!t->stack_code_done.load(std::memory_order_acquire))
        user_side_wait(lock, t->user);
}

void cpu_make_runnable(Task *t)
{
    Cpu &c = cpu();
    SchedLock lock(c.mutex);
    if (t->asleep && !t->queued)
        queue(c, t);
}

void cpu_set_mode(Task *t, TaskMode mode)
{
    Cpu &c = cpu();
    set_mode(c, t, mode);
    notify_settled(c);
}

CpuSection::CpuSection()
{
    Task *t = current_task();
    if (cpu_owner() == t)
        return;
    entered_ = t;
    cpu_enter(t);
}

CpuSection::~CpuSection()
{
    if (entered_)
        cpu_leave(entered_);
}

InterruptSection::InterruptSection() : interrupted_(set_current_task(nullptr))
{
    cpu_enter(interrupt_task());
}

InterruptSection::~InterruptSection()
{
    cpu_leave(interrupt_task());
    set_current_task(interrupted_);
}

void settle()
{
    Cpu &c = cpu();
    Task *self = current_task();
    SchedLock lock(c.mutex);
    if (c.owner.load(std::memory_order_relaxed) == self)
        throw std::logic_error("settle() called from kernel code");
    const int mine = self->kind == TaskKind::process && self->mode == TaskMode::user ? 1 : 0;
    c.settle_waiters++;
    host::wait_spinning(lock, c.settled, c.settle_changes, [&c, mine] {
        return c.stuck || (!c.owner.load(std::memory_order_relaxed) && c.run_queue.empty() &&
                           c.in_user_mode == mine);
    });
    c.settle_waiters--;
}

CpuWatch cpu_watch()
{
    Cpu &c = cpu();
    // The count first: a holder seen after it is at least as new as the count.
    unsigned long handovers = c.handovers.load(std::memory_order_acquire);
    return {c.owner.load(), handovers, c.runner.load(std::memory_order_relaxed)};
}

void cpu_set_stuck(bool stuck)
{
    Cpu &c = cpu();
    std::lock_guard<host::Mutex> lock(c.mutex);
    c.stuck = stuck;
    if (stuck && c.settle_waiters)
        tell_settle(c);
}

bool cpu_stuck()
{
    Cpu &c = cpu();
    std::lock_guard<host::Mutex> lock(c.mutex);
    return c.stuck;
}

} // namespace kernel
