#ifndef EMU_KERNEL_PROCESS_H
#define EMU_KERNEL_PROCESS_H

// User processes inside the kernel: the exit path and what the signal and system-call code ask of
// a process. The host side is emu/process.h.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <emu/process.h>
#include "kernel/signal.h"

// A piece of user code queued for a process, until it has run.
struct emu::Job::State {
    Pid pid = 0;
    UserCode code;
    bool done = false;
    Outcome outcome;
    std::exception_ptr error;
    std::condition_variable_any finished;  // with sched_lock
    std::atomic<std::uint32_t> changes{0}; // one more before finished is notified
};

namespace kernel
{

struct Task;

// Thrown on a process's thread when the process has ended, to unwind its user code. Not an
// std::exception, so that user code catching those lets it through.
struct ProcessEnd {
    emu::Outcome outcome;
};

// A signal became pending: an idle process wakes up to act on it.
void process_signal_arrived(Task *t);
// True when the host asked the process to exit; sets the status it gave.
bool process_exit_requested(Task *t, int *status);
// Ends the process, holding the CPU in its context: closes its files, frees its memory, gives up
// the CPU and unwinds its user code.
[[noreturn]] void do_exit(Task *t, const emu::Outcome &how);
// How the process ended, once it has.
std::optional<emu::Outcome> process_end(Task *t);

// At shutdown: SIGKILL to every process; then, once the board has settled, the threads of the
// ended ones are joined and those that could not end are reported and left behind.
void processes_kill_all();
void processes_reap();

// Processes as the host makes and drives them (emu/process.h). Creating a process or queueing code
// for one that does not exist throws std::invalid_argument; the others give -ESRCH.
emu::Pid process_spawn(const std::string &name, emu::Pid parent);
void process_start(emu::Pid pid, std::shared_ptr<emu::Job::State> job);
int process_kill(emu::Pid pid, int sig);
int process_set_signal_action(emu::Pid pid, int sig, SignalAction action);
// From the process's own user code.
[[noreturn]] void process_exit_self(int status);
emu::Pid process_self();
int process_request_exit(emu::Pid pid, int status);
std::optional<emu::Outcome> process_termination(emu::Pid pid);
std::vector<emu::ProcessInfo> process_list();

} // namespace kernel

#endif
