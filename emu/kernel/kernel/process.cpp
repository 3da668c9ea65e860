#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/cpu.h"
#include "kernel/debug.h"
#include "fs/lifecycle.h"
#include "mm/address_space.h"
#include "kernel/process.h"
#include "kernel/sched.h"
#include "kernel/signal.h"
#include "kernel/user_side.h"
#include "linux/errno.h"
#include "linux/kernel.h"

namespace kernel
{

struct Process {
    Task *task = nullptr;
    // Runs the process's user code; kicked for work, a signal or an exit request (with sched_lock).
    UserSide *side = nullptr;
    std::deque<std::shared_ptr<emu::Job::State>> work;
    bool signal_arrived = false;
    // A signal was sent since the last return to user mode found none pending: set in
    // send_signal's context, cleared by that return, both under the CPU.
    std::atomic<bool> signals_to_check{false};
    // Set under sched_lock; read without it on every return to user mode.
    std::atomic<bool> exit_requested{false};
    int exit_status = 0;
    std::optional<emu::Outcome> end;
};

namespace
{

// Every process since boot, by pid; guarded by sched_lock. Never destroyed, as hung processes'
// threads may still use their records at the end of the program.
std::map<emu::Pid, Process *> &registry()
{
    static auto *r = new std::map<emu::Pid, Process *>;
    return *r;
}

// The caller holds sched_lock.
Process *find_process(emu::Pid pid)
{
    auto it = registry().find(pid);
    return it == registry().end() ? nullptr : it->second;
}

void finish_job(const std::shared_ptr<emu::Job::State> &job, const emu::Outcome &o,
                std::exception_ptr error = nullptr)
{
    auto lock = sched_lock();
    job->outcome = o;
    job->error = error;
    job->done = true;
    job->changes.fetch_add(1, std::memory_order_relaxed);
    job->finished.notify_all();
}

// The pending signals are acted on as on any return to user mode. With none sent and no exit
// asked for there is nothing to act on, and user code goes on without taking the CPU: a signal
// sent from then on finds the process busy and brings it back here once its code is done.
void return_to_user(Task *t)
{
    Process *p = t->process;
    if (!p->signals_to_check.load(std::memory_order_acquire) &&
        !p->exit_requested.load(std::memory_order_acquire))
        return;
    cpu_enter(t);
    if (int status; process_exit_requested(t, &status))
        do_exit(t, emu::Outcome{.exited = true, .status = status});
    SignalDelivery d = signal_return(t, 0, false);
    if (d.fatal)
        do_exit(t, emu::Outcome{.signal = d.fatal});
    if (t->signals.pending.none())
        p->signals_to_check.store(false, std::memory_order_relaxed);
    cpu_leave(t);
    run_signal_handlers(t, d);
}

void process_main(void *arg)
{
    Process *p = static_cast<Process *>(arg);
    for (;;) {
        std::shared_ptr<emu::Job::State> job;
        bool exiting = false;
        {
            auto lock = sched_lock();
            while (p->work.empty() && !p->signal_arrived && !p->exit_requested)
                user_side_wait(lock, p->side);
            exiting = p->exit_requested;
            if (!exiting && !p->signal_arrived) {
                job = p->work.front();
                p->work.pop_front();
            }
            p->signal_arrived = false;
        }
        try {
            if (exiting) {
                cpu_enter(p->task);
                do_exit(p->task, emu::Outcome{.exited = true, .status = p->exit_status});
            }
            return_to_user(p->task);
            if (job) {
                long value = job->code();
                finish_job(job, emu::Outcome{.value = value});
                job.reset();
                return_to_user(p->task);
            }
        } catch (const ProcessEnd &end) {
            if (job)
                finish_job(job, end.outcome);
            break;
        } catch (...) {
            if (job)
                finish_job(job, emu::Outcome{}, std::current_exception());
        }
        auto lock = sched_lock();
        if (p->work.empty() && !p->signal_arrived && !p->exit_requested)
            cpu_set_mode(p->task, TaskMode::idle);
    }
    // The process is dead: what was queued for it never runs.
    std::deque<std::shared_ptr<emu::Job::State>> left;
    {
        auto lock = sched_lock();
        left.swap(p->work);
    }
    for (auto &job : left)
        finish_job(job, *p->end);
    auto lock = sched_lock();
    cpu_set_mode(p->task, TaskMode::dead);
}

Process *process_for(emu::Pid pid)
{
    Process *p = find_process(pid);
    if (!p || p->end)
        return nullptr;
    return p;
}

} // namespace

void process_signal_arrived(Task *t)
{
    auto lock = sched_lock();
    if (!t->process)
        return;
    // Also while the process is busy: it may be just past its last look at the pending signals.
    t->process->signal_arrived = true;
    t->process->signals_to_check.store(true, std::memory_order_release);
    if (t->mode == TaskMode::idle) {
        cpu_set_mode(t, TaskMode::user);
        user_side_kick(t->process->side);
    }
}

bool process_exit_requested(Task *t, int *status)
{
    if (!t->process->exit_requested.load(std::memory_order_acquire))
        return false;
    // The request sets the flag before the status, both under this lock; taking it makes sure the
    // status has been stored.
    auto lock = sched_lock();
    *status = t->process->exit_status;
    return true;
}

void do_exit(Task *t, const emu::Outcome &how)
{
    files_exit(t);
    t->mm.reset();
    t->ts.state = TASK_RUNNING;
    {
        auto lock = sched_lock();
        // Recorded before the CPU is given up and the stack unwinds, so user code that is still
        // unwinding can find it through process_end.
        t->process->end = how;
    }
    // Until its user side has finished the user code's records, the process counts as running.
    cpu_leave(t);
    throw ProcessEnd{how};
}

std::optional<emu::Outcome> process_end(Task *t)
{
    // Only the process's own user side sets it (do_exit), so that side reads it without the lock.
    if (t == current_task())
        return t->process->end;
    auto lock = sched_lock();
    return t->process->end;
}

void processes_kill_all()
{
    with_cpu([] {
        for_each_task([](Task *t) {
            if (t->kind == TaskKind::process)
                send_signal(t, SIGKILL);
        });
    });
}

void processes_reap()
{
    std::vector<Process *> all;
    {
        auto lock = sched_lock();
        for (auto &[pid, p] : registry())
            all.push_back(p);
        registry().clear();
    }
    for (Process *p : all) {
        bool ended;
        {
            auto lock = sched_lock();
            ended = p->task->mode == TaskMode::dead;
        }
        if (ended) {
            // Its thread may run the user side of a process stuck on the CPU: both stay.
            if (user_side_release(p->side))
                delete p;
            continue;
        }
        // Asleep for good (uninterruptibly, or in user code that never returns): its thread
        // keeps the records it uses.
        with_cpu([p] {
            report_bug("INFO: task %s:%d blocked at shutdown", p->task->ts.comm, p->task->ts.pid);
        });
    }
}

emu::Pid process_spawn(const std::string &name, emu::Pid parent)
{
    Process *p = new Process;
    bool parent_missing = false;
    with_cpu([&] {
        Task *parent_task = nullptr;
        if (parent) {
            parent_task = find_task(parent);
            if (!parent_task || parent_task->kind != TaskKind::process) {
                parent_missing = true;
                return;
            }
        }
        Task *t = task_create(TaskKind::process, name.c_str());
        t->mm = std::make_unique<AddressSpace>();
        t->parent = parent_task;
        t->process = p;
        p->task = t;
        p->side = user_side_create(t, process_main, p);
        t->user = p->side;
        files_init(t, parent_task);
    });
    if (parent_missing) {
        delete p;
        throw std::invalid_argument("no process " + std::to_string(parent));
    }
    emu::Pid pid = p->task->ts.pid;
    {
        auto lock = sched_lock();
        registry()[pid] = p;
    }
    return pid;
}

void process_start(emu::Pid pid, std::shared_ptr<emu::Job::State> job)
{
    auto lock = sched_lock();
    Process *p = process_for(pid);
    if (!p)
        throw std::invalid_argument("no process " + std::to_string(pid));
    p->work.push_back(std::move(job));
    if (p->task->mode == TaskMode::idle)
        cpu_set_mode(p->task, TaskMode::user);
    user_side_kick(p->side);
}

int process_kill(emu::Pid pid, int sig)
{
    return with_cpu([&] {
        Task *t = find_task(pid);
        // A kernel thread's pid is treated like one that does not exist.
        if (!t || t->kind != TaskKind::process)
            return -ESRCH;
        return send_signal(t, sig);
    });
}

int process_set_signal_action(emu::Pid pid, int sig, SignalAction action)
{
    return with_cpu([&] {
        Task *t = find_task(pid);
        if (!t || t->kind != TaskKind::process)
            return -ESRCH;
        return set_signal_action(t, sig, std::move(action));
    });
}

void process_exit_self(int status)
{
    Task *t = current_task();
    if (t->kind != TaskKind::process || t->mode != TaskMode::user)
        throw std::logic_error("sys_exit outside the user code of a process");
    // User code may have caught the ProcessEnd and called exit again. The first outcome is thrown
    // once more, and do_exit does not run twice.
    if (auto end = process_end(t))
        throw ProcessEnd{*end};
    // do_exit expects the CPU to be held and gives it up itself.
    cpu_enter(t);
    do_exit(t, emu::Outcome{.exited = true, .status = status});
}

emu::Pid process_self()
{
    Task *t = current_task();
    return t->kind == TaskKind::process ? t->ts.pid : 0;
}

int process_request_exit(emu::Pid pid, int status)
{
    auto lock = sched_lock();
    Process *p = process_for(pid);
    if (!p || p->task->mode == TaskMode::dead)
        return -ESRCH;
    p->exit_requested = true;
    p->exit_status = status;
    if (p->task->mode == TaskMode::idle)
        cpu_set_mode(p->task, TaskMode::user);
    user_side_kick(p->side);
    return 0;
}

std::optional<emu::Outcome> process_termination(emu::Pid pid)
{
    auto lock = sched_lock();
    Process *p = find_process(pid);
    // An unknown pid and a process that is still running look the same to the caller; after
    // processes_reap, earlier pids are unknown as well.
    if (!p)
        return std::nullopt;
    return p->end;
}

std::vector<emu::ProcessInfo> process_list()
{
    std::vector<emu::ProcessInfo> out;
    with_cpu([&] {
        // Taken with the CPU already held, the same order as in do_exit; the reverse order
        // elsewhere could deadlock.
        auto lock = sched_lock();
        for_each_task([&](Task *t) {
            char state = 'R';
            // A task asleep in the kernel shows 'S' when its sleep is interruptible and 'D'
            // otherwise; one marked asleep but already queued still shows 'R'.
            if (t->mode == TaskMode::idle)
                state = 'I';
            else if (t->mode == TaskMode::kernel && t->asleep && !t->queued)
                state = t->ts.state == TASK_INTERRUPTIBLE ? 'S' : 'D';
            out.push_back(
                emu::ProcessInfo{t->ts.pid, t->ts.comm, t->kind == TaskKind::kernel_thread, state});
        });
    });
    return out;
}

} // namespace kernel
