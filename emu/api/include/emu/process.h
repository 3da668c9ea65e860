#ifndef EMU_API_PROCESS_H
#define EMU_API_PROCESS_H

// User processes of the emulated board. Each is a host thread with its task; user code is a host
// function that the process runs in user mode and that enters the kernel only through the
// emu::sys_* calls. Signal numbers are the board's (SIGTERM 15, SIGUSR1 16 ...); errors are
// negative board errno values.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace emu
{

using Pid = int;

// Code run by a process; what it returns is the job's value.
using UserCode = std::function<long()>;

// How a piece of user code ended.
struct Outcome {
    long value = 0;      // what the code returned, when it returned
    bool exited = false; // the process called sys_exit
    int status = 0;      // its exit status
    int signal = 0;      // the signal that killed the process, or 0
    // A system call that had done its work when the signal or the exit ended the process on its way
    // back to user mode: its result (strace shows the call's line, then the end).
    bool call_returned = false;
    long call_result = 0;

    bool killed() const { return signal != 0; }
};

// Creates a process named name (at most 15 characters kept); with a parent it gets a copy of the
// parent's open files (the same open files, shared), otherwise it starts as a child of init would:
// descriptors 0, 1 and 2 on the board's one open file of /dev/console. Throws std::runtime_error
// when the board is not booted, std::invalid_argument for a parent that does not exist.
Pid spawn(const std::string &name, Pid parent = 0);

// User code running or queued in a process. A process runs its code one piece at a time, in the
// order it was given.
class Job
{
  public:
    Job() = default;
    Pid pid() const;
    bool valid() const { return state_ != nullptr; }
    bool finished() const;
    // Waits for the end; rethrows what the user code threw.
    Outcome wait() const;

    struct State;
    explicit Job(std::shared_ptr<State> s) : state_(std::move(s)) {}

  private:
    std::shared_ptr<State> state_;
};

// Runs code in the process and waits for it. Throws std::invalid_argument for a process that does
// not exist (or has ended).
Outcome run(Pid pid, UserCode code);
// Starts code in the background.
Job start(Pid pid, UserCode code);

// Returns once nothing on the board can run: every task is asleep in the kernel or back in user
// mode with no code left to run, and nobody waits for the CPU. After starting a blocking call in
// the background, settle() returns when the call is asleep. A process whose code stays in user mode
// without ever entering the kernel keeps it waiting. From user code, its own process is not waited
// for.
void settle();

// Sends a signal as the kernel does (sig 0 only checks that the process exists): 0, -ESRCH,
// -EINVAL. A signal the process ignores is discarded; one with a handler or a terminating default
// wakes the process from an interruptible sleep.
int kill(Pid pid, int sig);

enum class Disposition {
    default_action,
    ignore,
    handler,
    handler_restart, // handler installed with SA_RESTART
};
// A handler is user code run in the receiving process (may be empty: the signal is just caught).
using SignalHandler = std::function<void(int sig)>;
// 0, -EINVAL (bad number, or SIGKILL and SIGSTOP, which keep their default), -ESRCH.
int set_signal_action(Pid pid, int sig, Disposition disposition, SignalHandler handler = {});

// From user code: ends the calling process with a status; does not return.
[[noreturn]] void sys_exit(int status);
// From user code: the calling process, or 0 when the thread is no process.
Pid self();
// Ends a process from outside, as its own sys_exit would: 0 or -ESRCH. Code still queued for it
// does not run.
int exit_process(Pid pid, int status);

// How the process ended, or nothing while it lives.
std::optional<Outcome> termination(Pid pid);

struct ProcessInfo {
    Pid pid;
    std::string name;
    bool kernel_thread;
    // R running or runnable, S interruptible sleep, D uninterruptible sleep, I idle (no user code).
    char state;
};
// Live processes and kernel threads, in pid order.
std::vector<ProcessInfo> processes();

// The board's signal names: "SIGTERM" for 15; null for an unknown number.
const char *signal_name(int sig);
// The number of "SIGTERM" or "TERM", or 0.
int signal_number(const std::string &name);

} // namespace emu

#endif
