#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>

#include "kernel/cpu.h"
#include "kernel/sched.h"

namespace kernel
{

namespace
{

struct Cpu {
    std::mutex mutex;
    std::condition_variable changed; // ownership or modes changed: settle() looks again
    Task *owner = nullptr;
    std::deque<Task *> run_queue; // runnable tasks in wake-up order
    int in_user_mode = 0;         // processes running user code
};

// Never destroyed: threads of hung tasks may still wait on it when the program ends.
Cpu &cpu()
{
    static Cpu *c = new Cpu;
    return *c;
}

void set_mode(Cpu &c, Task *t, TaskMode mode)
{
    if (t->kind == TaskKind::process && t->mode == TaskMode::user)
        c.in_user_mode--;
    t->mode = mode;
    if (t->kind == TaskKind::process && mode == TaskMode::user)
        c.in_user_mode++;
    c.changed.notify_all();
}

// The CPU goes to the first runnable task, or stays free.
void hand_over(Cpu &c)
{
    if (c.run_queue.empty()) {
        c.owner = nullptr;
    } else {
        Task *next = c.run_queue.front();
        c.run_queue.pop_front();
        next->queued = false;
        c.owner = next;
        next->turn.notify_one();
    }
    c.changed.notify_all();
}

void queue(Cpu &c, Task *t)
{
    t->queued = true;
    c.run_queue.push_back(t);
    c.changed.notify_all();
}

void wait_turn(Cpu &c, std::unique_lock<std::mutex> &lock, Task *t)
{
    while (c.owner != t)
        t->turn.wait(lock);
}

} // namespace

std::unique_lock<std::mutex> sched_lock()
{
    return std::unique_lock<std::mutex>(cpu().mutex);
}

void cpu_enter(Task *t)
{
    Cpu &c = cpu();
    std::unique_lock<std::mutex> lock(c.mutex);
    set_mode(c, t, TaskMode::kernel);
    if (!c.owner && c.run_queue.empty()) {
        c.owner = t;
        return;
    }
    queue(c, t);
    wait_turn(c, lock, t);
}

void cpu_leave(Task *t)
{
    Cpu &c = cpu();
    std::unique_lock<std::mutex> lock(c.mutex);
    set_mode(c, t, t->kind == TaskKind::process ? TaskMode::user : TaskMode::idle);
    hand_over(c);
}

void cpu_exit(Task *t)
{
    Cpu &c = cpu();
    std::unique_lock<std::mutex> lock(c.mutex);
    set_mode(c, t, TaskMode::dead);
    if (c.owner == t)
        hand_over(c);
}

Task *cpu_owner()
{
    std::unique_lock<std::mutex> lock(cpu().mutex);
    return cpu().owner;
}

void cpu_sleep(Task *t)
{
    Cpu &c = cpu();
    std::unique_lock<std::mutex> lock(c.mutex);
    t->asleep = true;
    hand_over(c);
    wait_turn(c, lock, t);
    t->asleep = false;
}

void cpu_first_turn(Task *t)
{
    Cpu &c = cpu();
    std::unique_lock<std::mutex> lock(c.mutex);
    wait_turn(c, lock, t);
    t->asleep = false;
}

void cpu_yield(Task *t)
{
    Cpu &c = cpu();
    std::unique_lock<std::mutex> lock(c.mutex);
    if (c.run_queue.empty())
        return;
    queue(c, t);
    hand_over(c);
    wait_turn(c, lock, t);
}

void cpu_make_runnable(Task *t)
{
    Cpu &c = cpu();
    std::unique_lock<std::mutex> lock(c.mutex);
    if (t->asleep && !t->queued)
        queue(c, t);
}

void cpu_set_mode(Task *t, TaskMode mode)
{
    set_mode(cpu(), t, mode);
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
    std::unique_lock<std::mutex> lock(c.mutex);
    if (c.owner == self)
        throw std::logic_error("settle() called from kernel code");
    for (;;) {
        int mine = self->kind == TaskKind::process && self->mode == TaskMode::user ? 1 : 0;
        if (!c.owner && c.run_queue.empty() && c.in_user_mode == mine)
            return;
        c.changed.wait(lock);
    }
}

} // namespace kernel
