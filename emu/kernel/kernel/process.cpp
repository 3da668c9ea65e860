#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <emu/boot.h>
#include <emu/process.h>
#include "kernel/cpu.h"
#include "kernel/debug.h"
#include "fs/lifecycle.h"
#include "mm/address_space.h"
#include "kernel/process.h"
#include "kernel/sched.h"
#include "kernel/signal.h"
#include "linux/errno.h"
#include "linux/kernel.h"

struct emu::Job::State {
    Pid pid = 0;
    UserCode code;
    bool done = false;
    Outcome outcome;
    std::exception_ptr error;
    std::condition_variable finished; // with sched_lock
};

namespace kernel
{

struct Process {
    Task *task = nullptr;
    std::thread thread;
    std::condition_variable wake; // work, a signal or an exit request (with sched_lock)
    std::deque<std::shared_ptr<emu::Job::State>> work;
    bool signal_arrived = false;
    bool exit_requested = false;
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
    job->finished.notify_all();
}

// The pending signals are acted on as on any return to user mode.
void return_to_user(Task *t)
{
    cpu_enter(t);
    if (int status; process_exit_requested(t, &status))
        do_exit(t, emu::Outcome{.exited = true, .status = status});
    SignalDelivery d = signal_return(t, 0, false);
    if (d.fatal)
        do_exit(t, emu::Outcome{.signal = d.fatal});
    cpu_leave(t);
    run_signal_handlers(t, d);
}

void process_main(Process *p)
{
    set_current_task(p->task);
    for (;;) {
        std::shared_ptr<emu::Job::State> job;
        bool exiting = false;
        {
            auto lock = sched_lock();
            while (p->work.empty() && !p->signal_arrived && !p->exit_requested)
                p->wake.wait(lock);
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
    if (t->mode == TaskMode::idle) {
        cpu_set_mode(t, TaskMode::user);
        t->process->wake.notify_one();
    }
}

bool process_exit_requested(Task *t, int *status)
{
    auto lock = sched_lock();
    if (!t->process->exit_requested)
        return false;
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
        t->process->end = how;
    }
    // Until its thread has finished the user code's records, the process counts as running.
    cpu_leave(t);
    throw ProcessEnd{how};
}

std::optional<emu::Outcome> process_end(Task *t)
{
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
            p->thread.join();
            delete p;
            continue;
        }
        // Asleep for good (uninterruptibly, or in user code that never returns): its thread
        // keeps the records it uses.
        with_cpu([p] {
            report_bug("INFO: task %s:%d blocked at shutdown", p->task->ts.comm, p->task->ts.pid);
        });
        p->thread.detach();
    }
}

} // namespace kernel

namespace emu
{

using kernel::Process;

Pid spawn(const std::string &name, Pid parent)
{
    if (!booted())
        throw std::runtime_error("the board is not booted");
    Process *p = new Process;
    bool parent_missing = false;
    kernel::with_cpu([&] {
        kernel::Task *parent_task = nullptr;
        if (parent) {
            parent_task = kernel::find_task(parent);
            if (!parent_task || parent_task->kind != kernel::TaskKind::process) {
                parent_missing = true;
                return;
            }
        }
        kernel::Task *t = kernel::task_create(kernel::TaskKind::process, name.c_str());
        t->mm = std::make_unique<kernel::AddressSpace>();
        t->parent = parent_task;
        t->process = p;
        p->task = t;
        kernel::files_init(t, parent_task);
    });
    if (parent_missing) {
        delete p;
        throw std::invalid_argument("no process " + std::to_string(parent));
    }
    Pid pid = p->task->ts.pid;
    {
        auto lock = kernel::sched_lock();
        kernel::registry()[pid] = p;
    }
    p->thread = std::thread(kernel::process_main, p);
    return pid;
}

Pid Job::pid() const
{
    return state_ ? state_->pid : 0;
}

bool Job::finished() const
{
    auto lock = kernel::sched_lock();
    return state_ && state_->done;
}

Outcome Job::wait() const
{
    if (!state_)
        throw std::logic_error("waiting for no job");
    std::exception_ptr error;
    Outcome o;
    {
        auto lock = kernel::sched_lock();
        while (!state_->done)
            state_->finished.wait(lock);
        error = state_->error;
        o = state_->outcome;
    }
    if (error)
        std::rethrow_exception(error);
    return o;
}

Job start(Pid pid, UserCode code)
{
    auto job = std::make_shared<Job::State>();
    job->pid = pid;
    job->code = std::move(code);
    auto lock = kernel::sched_lock();
    Process *p = kernel::process_for(pid);
    if (!p)
        throw std::invalid_argument("no process " + std::to_string(pid));
    p->work.push_back(job);
    if (p->task->mode == kernel::TaskMode::idle)
        kernel::cpu_set_mode(p->task, kernel::TaskMode::user);
    p->wake.notify_one();
    return Job(job);
}

Outcome run(Pid pid, UserCode code)
{
    if (self() == pid)
        throw std::logic_error("a process cannot wait for its own code");
    return start(pid, std::move(code)).wait();
}

void settle()
{
    kernel::settle();
}

int kill(Pid pid, int sig)
{
    return kernel::with_cpu([&] {
        kernel::Task *t = kernel::find_task(pid);
        if (!t || t->kind != kernel::TaskKind::process)
            return -ESRCH;
        return kernel::send_signal(t, sig);
    });
}

int set_signal_action(Pid pid, int sig, Disposition disposition, SignalHandler handler)
{
    kernel::SignalAction action;
    switch (disposition) {
    case Disposition::default_action:
        action.disposition = kernel::SignalDisposition::default_action;
        break;
    case Disposition::ignore:
        action.disposition = kernel::SignalDisposition::ignore;
        break;
    case Disposition::handler:
        action.disposition = kernel::SignalDisposition::handler;
        break;
    case Disposition::handler_restart:
        action.disposition = kernel::SignalDisposition::handler_restart;
        break;
    }
    action.handler = std::move(handler);
    return kernel::with_cpu([&] {
        kernel::Task *t = kernel::find_task(pid);
        if (!t || t->kind != kernel::TaskKind::process)
            return -ESRCH;
        return kernel::set_signal_action(t, sig, std::move(action));
    });
}

void sys_exit(int status)
{
    kernel::Task *t = kernel::current_task();
    if (t->kind != kernel::TaskKind::process || t->mode != kernel::TaskMode::user)
        throw std::logic_error("sys_exit outside the user code of a process");
    if (auto end = kernel::process_end(t))
        throw kernel::ProcessEnd{*end};
    kernel::cpu_enter(t);
    kernel::do_exit(t, Outcome{.exited = true, .status = status});
}

Pid self()
{
    kernel::Task *t = kernel::current_task();
    return t->kind == kernel::TaskKind::process ? t->ts.pid : 0;
}

int exit_process(Pid pid, int status)
{
    auto lock = kernel::sched_lock();
    Process *p = kernel::process_for(pid);
    if (!p || p->task->mode == kernel::TaskMode::dead)
        return -ESRCH;
    p->exit_requested = true;
    p->exit_status = status;
    if (p->task->mode == kernel::TaskMode::idle)
        kernel::cpu_set_mode(p->task, kernel::TaskMode::user);
    p->wake.notify_one();
    return 0;
}

std::optional<Outcome> termination(Pid pid)
{
    auto lock = kernel::sched_lock();
    Process *p = kernel::find_process(pid);
    if (!p)
        return std::nullopt;
    return p->end;
}

std::vector<ProcessInfo> processes()
{
    std::vector<ProcessInfo> out;
    kernel::with_cpu([&] {
        auto lock = kernel::sched_lock();
        kernel::for_each_task([&](kernel::Task *t) {
            char state = 'R';
            if (t->mode == kernel::TaskMode::idle)
                state = 'I';
            else if (t->mode == kernel::TaskMode::kernel && t->asleep && !t->queued)
                state = t->ts.state == TASK_INTERRUPTIBLE ? 'S' : 'D';
            out.push_back(ProcessInfo{t->ts.pid, t->ts.comm,
                                      t->kind == kernel::TaskKind::kernel_thread, state});
        });
    });
    return out;
}

} // namespace emu
