#include <memory>
#include <stdexcept>
#include <utility>

#include <emu/boot.h>
#include <emu/process.h>
#include <emu/signal.h>
#include "host/park.h"
#include "kernel/cpu.h"
#include "kernel/process.h"
#include "kernel/signal.h"

namespace emu
{

Pid spawn(const std::string &name, Pid parent)
{
    if (!booted())
        throw std::runtime_error("the board is not booted");
    return kernel::process_spawn(name, parent);
}

Pid Job::pid() const
{
    return state_ ? state_->pid : 0;
}

bool Job::finished() const
{
    // The lock covers the read of done; a Job without state counts as not finished.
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
        kernel::host::wait_spinning(lock, state_->finished, state_->changes,
                                    [this] { return state_->done; });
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
    kernel::process_start(pid, job);
    return Job(job);
}

Outcome run(Pid pid, UserCode code)
{
    // Refused before anything is started: the caller would block in wait() while its own process
    // still had the code to run.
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
    return kernel::process_kill(pid, sig);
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
    return kernel::process_set_signal_action(pid, sig, std::move(action));
}

void sys_exit(int status)
{
    kernel::process_exit_self(status);
}

Pid self()
{
    return kernel::process_self();
}

int exit_process(Pid pid, int status)
{
    return kernel::process_request_exit(pid, status);
}

std::optional<Outcome> termination(Pid pid)
{
    return kernel::process_termination(pid);
}

std::vector<ProcessInfo> processes()
{
    return kernel::process_list();
}

const char *signal_name(int sig)
{
    for (const SignalEntry &s : board_signals)
        if (s.number == sig)
            return s.name;
    return nullptr;
}

int signal_number(const std::string &name)
{
    // rfind at position 0 tests the prefix alone: "INT" becomes "SIGINT", "SIGINT" stays as it is.
    std::string full = name.rfind("SIG", 0) == 0 ? name : "SIG" + name;
    for (const SignalEntry &s : board_signals)
        if (full == s.name)
            return s.number;
    return 0;
}

} // namespace emu
