#ifndef TOLMSH_PROCESSES_H
#define TOLMSH_PROCESSES_H

// The processes of a session: the shell's own "sh" and the ones made with `proc`, the system call
// each may have going on in the background, and the reporting of what they did, strace-style.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "commands/strace.h"
#include "commands/user_buffer.h"

#include <emu/process.h>

namespace tolmsh
{

class Session;

// A system call as the console makes it: the call itself, run as the process's user code, and
// what the console shows of it once it returned.
struct SystemCall {
    CallText text;
    std::function<long()> enter;
    // Fills in text.out and text.note from the result, and `after` with lines shown below the
    // call (a dump of its buffer): runs on the console once the call returned.
    std::function<void(long result, CallText &text, std::string &after)> leave;
    std::string result_variable;        // set to the result once the call returned
    std::shared_ptr<UserBuffer> buffer; // the call's user memory, kept until it ends
    bool ends_process = false;          // exit: the process's end is the call's end
};

struct Process {
    std::string name;
    emu::Pid pid = 0;
    bool ended = false; // its end was shown: "+++ exited with 0 +++"

    // What it runs: a system call started in the background (or one that blocked in the
    // foreground), or a board command that blocked ("cat").
    emu::Job job;
    std::unique_ptr<SystemCall> call;
    std::string command;
    std::shared_ptr<void> command_state; // what that command's code works on, until it ends
    // What a process whose job is still going on is in: its call's name, or the command's.
    const std::string &busy_in() const { return call ? call->text.name : command; }

    // Signals its handlers caught, written by its own thread, shown by the console.
    std::mutex caught_lock;
    std::vector<int> caught;
};

class ProcessTable
{
  public:
    explicit ProcessTable(Session &session);
    ~ProcessTable();

    Process &shell() { return *processes_.front(); }
    // A process of the session, ended or not; null when there is none of that name.
    Process *find(const std::string &name);
    // A new process; with a parent it shares the parent's open files. Throws ScriptError.
    Process &create(const std::string &name, Process *parent);
    const std::vector<std::unique_ptr<Process>> &all() const { return processes_; }

    // Runs a board command's user code in the process on the command's state and waits for it.
    // Throws ScriptError when the process cannot run it or the code stays blocked in the kernel;
    // blocked, the code goes on after the command has returned, so it has only the state to work
    // on (a plain function, it can reach nothing of the command's frame), and the process keeps
    // the state until the code ends.
    template <typename State>
    void run(Process &p, const std::string &what, const std::shared_ptr<State> &state,
             std::type_identity_t<void (*)(State &)> code)
    {
        run_keeping(p, what, state, [code, on = state.get()] { code(*on); });
    }

    // Makes a system call in the process and shows it. In the background it shows
    // "<unfinished ...>" and goes on; its end is shown after a later command. A call in the
    // foreground that blocks goes on in the background, and a ScriptError says so. Returns the
    // command's status: 1 when the call failed.
    int call(Process &p, SystemCall call, bool background);

    // After the board settled: the calls that returned, the signals caught, the processes that
    // ended, the user faults that began to wait.
    void report();

    // "[reader] " once the session has processes besides the shell; "" before.
    std::string prefix(const Process &p) const;
    // Throws ScriptError when the process has ended; check_idle also when it is inside a call.
    void check_alive(const Process &p, const std::string &what) const;
    void check_idle(const Process &p, const std::string &what) const;

    // Installs a signal action; a handler records the signals it catches, to be shown.
    int set_signal_action(Process &p, int sig, emu::Disposition disposition);

  private:
    void run_keeping(Process &p, const std::string &what, std::shared_ptr<void> state,
                     std::function<void()> code);
    void show(const Process &p, const std::string &line);
    void show_caught(Process &p);
    // Shows the call that returned (resumed: after "<unfinished ...>") and keeps its result.
    void finish(Process &p, long result, bool resumed);
    void show_end(Process &p);

    Session &session_;
    std::vector<std::unique_ptr<Process>> processes_;
    std::vector<emu::UserFault> faults_shown_;
};

} // namespace tolmsh

#endif
