#ifndef TOLMSH_PROCESSES_H
#define TOLMSH_PROCESSES_H

// The processes of a session: the shell's own "sh" and the ones made with `proc`, the system call
// each may have going on in the background, and the reporting of what they did, strace-style.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/emulation.h"
#include "commands/strace.h"
#include "commands/user_buffer.h"

namespace tolmsh
{

class Session;

// A system call as the console makes it: the call itself, made by the process, and what the
// console shows of it once it returned.
struct SystemCall {
    CallText text;
    Syscall enter;
    // When set, made instead of enter: the call and what the process does around it (its result
    // is the call's).
    std::shared_ptr<UserProgram> program;
    // Fills in text.out and text.note from the result, and `after` with lines shown below the
    // call (a dump of its buffer): runs on the console once the call returned.
    std::function<void(long result, CallText &text, std::string &after)> leave;
    std::string result_variable;          // set to the result once the call returned
    std::shared_ptr<UserBuffer> buffer;   // the call's user memory, kept until it ends
    std::shared_ptr<UserStrings> strings; // its path, likewise
    bool ends_process = false;            // exit: the process's end is the call's end
};

// A board command's code as it goes on in a process (cat, a redirection, insmod ...): its program,
// and what the command shows as it goes and once it is done, which may be after the line that
// began it.
struct BoardCommand {
    std::string name; // "cat"
    std::shared_ptr<UserProgram> program;
    // When set, makes the program in the process that runs it (a child's memory is its own),
    // in place of program.
    std::function<std::shared_ptr<UserProgram>(Pid pid)> make;
    // Shows what the code printed since the last call (cat: the bytes it read, its errors). While
    // the command holds the line that began it, prefix is "" and the text is the line's output;
    // once it goes on past that line, its text shows with the process's prefix as it comes.
    std::function<void(const std::string &prefix, bool going_on)> show;
    // Once the code is done by itself: the command's messages, and its status.
    std::function<int()> done;
    // Begun from the shell, it runs in a child of the shell's own, named after the command, as
    // busybox's sh forks one for an applet: the shell stays usable while it goes on.
    bool own_process = false;
    // The line that began it takes its output ($(command), a redirection) while it waits for it.
    bool output_taken = false;
};

struct Process {
    std::string name;
    Pid pid = 0;
    bool ended = false; // its end was shown: "+++ exited with 0 +++"

    // What it runs: a system call started in the background (or one that blocked in the
    // foreground), or a board command that goes on past its line ("cat").
    bool running = false;
    std::unique_ptr<SystemCall> call;
    std::string command;
    std::unique_ptr<BoardCommand> board_command; // that command's code, kept until it ends
    bool command_child = false; // a child made for the command: it exits when the command is done
    int command_status = 0;     // the command's status once it was done
    // What a process whose code is still going on is in: its call's name, or the command's.
    const std::string &busy_in() const { return call ? call->text.name : command; }
};

class ProcessTable
{
  public:
    explicit ProcessTable(Session &session);
    ~ProcessTable();

    Process &shell() { return *processes_.front(); }
    Board &board() const;
    // A process of the session, ended or not; null when there is none of that name.
    Process *find(const std::string &name);
    // A new process; with a parent it shares the parent's open files. Throws ScriptError.
    Process &create(const std::string &name, Process *parent);
    const std::vector<std::unique_ptr<Process>> &all() const { return processes_; }

    // Runs a board command's code in the process (or a child of the shell's) and returns its
    // status. Code that waits in the kernel goes on: in the background the line returns at once;
    // in the foreground at the prompt the console waits for its end, and ^C sends it SIGINT; in
    // a script the next line runs while it waits. Its output shows as it comes, and its end when
    // it comes. A command killed by a signal has the status 128 + the signal. Throws ScriptError
    // when the process cannot run it, and when its output is taken for the line ($(command), a
    // redirection) and it waits in a script, where nothing could end it before the line needs it.
    int run(Process &p, BoardCommand command, bool background);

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
    int set_signal_action(Process &p, int sig, Disposition disposition);

  private:
    // The console waits at the prompt for a command in the foreground: ^C sends it SIGINT.
    int wait_foreground(Process &p);
    // What a board command that went on printed since: the line's output while the line takes it,
    // else shown with the process's prefix.
    void show_output(Process &p);
    // A board command that went on and is done now: its messages, and the child's exit.
    void command_done(Process &p, const Outcome &end);
    void show(const Process &p, const std::string &line);
    void show_caught(Process &p);
    // Shows the call that returned (resumed: after "<unfinished ...>") and keeps its result.
    void finish(Process &p, long result, bool resumed);
    void show_end(Process &p);

    Session &session_;
    std::vector<std::unique_ptr<Process>> processes_;
    std::vector<UserFault> faults_shown_;
};

} // namespace tolmsh

#endif
