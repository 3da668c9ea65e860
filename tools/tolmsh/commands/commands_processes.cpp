// The board's processes: made, signalled, waited for, listed.

#include <cstdio>

#include "language/arguments.h"
#include "language/command_line.h"
#include "commands/commands.h"
#include "commands/errno_names.h"
#include "language/script_error.h"
#include "commands/flags.h"
#include "commands/processes.h"
#include "session.h"
#include "commands/signal_numbers.h"

#include "board/board_numbers.h"

namespace tolmsh
{

namespace
{

// Turns an unknown name into a ScriptError, so callers can use the reference without a null check.
// An ended process can still be found here, so callers that need a live one must look for
// themselves: kill, wait and lsof test ended, and trap calls check_alive.
Process &named(Session &s, const std::string &command, const std::string &name)
{
    Process *p = s.processes().find(name);
    if (!p)
        throw ScriptError(command + ": no process '" + name + "'");
    return *p;
}

// args[0] is the command word, so two or three words mean a name and perhaps a parent. The parent
// must exist already: named() throws before anything is created.
int proc(Session &s, Invocation &call)
{
    if (call.args.size() < 2 || call.args.size() > 3)
        usage_error(call);
    Process *parent = call.args.size() == 3 ? &named(s, "proc", call.args[2]) : nullptr;
    if (!is_identifier(call.args[1]))
        throw ScriptError("proc: bad process name '" + call.args[1] + "'");
    s.processes().create(call.args[1], parent);
    return 0;
}

// kill -l [SIGNAL]...: the board's signals, "16) USR1" a line; or the name of each number given
// and the number of each name.
int list_signals(Session &s, Invocation &call)
{
    if (call.args.size() == 2) {
        for (const SignalEntry &e : board_signals) {
            char line[48];
            snprintf(line, sizeof line, "%2d) %s\n", e.number, e.name + 3);
            s.out.out(line);
        }
        return 0;
    }
    for (size_t i = 2; i < call.args.size(); i++) {
        const std::string &given = call.args[i];
        int sig = signal_by_name(given);
        const char *name = board_signal_name(sig);
        if (!name) {
            s.out.err("kill: unknown signal '" + given + "'\n");
            return 1;
        }
        bool number = given.find_first_not_of("0123456789") == std::string::npos;
        s.out.out((number ? std::string(name + 3) : std::to_string(sig)) + "\n");
    }
    return 0;
}

// kill [-SIGNAL | -s SIGNAL] PROC..., kill -l [SIGNAL]...: as busybox's kill, whose first word
// alone may be an option (a signal can look like one: -9, -USR1).
int kill(Session &s, Invocation &call)
{
    int sig = board_SIGTERM;
    size_t i = 1;
    if (i < call.args.size() && call.args[i] == "-l")
        return list_signals(s, call);
    if (i < call.args.size() && call.args[i] == "-s") {
        if (i + 1 >= call.args.size())
            throw ScriptError("kill: option requires an argument -- 's'\n" + usage_line(call));
        sig = signal_by_name(call.args[i + 1]);
        if (sig == 0)
            throw ScriptError("kill: bad signal '" + call.args[i + 1] + "'");
        i += 2;
    } else if (i < call.args.size() && call.args[i].size() > 1 && call.args[i][0] == '-') {
        if (call.args[i] != "--") {
            sig = signal_by_name(call.args[i].substr(1));
            if (sig == 0)
                throw ScriptError("kill: bad signal '" + call.args[i] + "'");
        }
        i++;
    }
    if (i >= call.args.size())
        usage_error(call);
    int status = 0;
    for (; i < call.args.size(); i++) {
        Process &p = named(s, "kill", call.args[i]);
        int r = p.ended ? -board_ESRCH : s.board().kill(p.pid, sig);
        if (r < 0) {
            s.out.err("kill: can't kill " + p.name + ": " + error_text(r) + "\n");
            status = 1;
        }
    }
    return status;
}

int trap(Session &s, Invocation &call)
{
    if (call.args.size() != 4)
        usage_error(call);
    Process &p = named(s, "trap", call.args[1]);
    int sig = signal_by_name(call.args[2]);
    if (sig == 0)
        throw ScriptError("trap: bad signal '" + call.args[2] + "'");
    const std::string &action = call.args[3];
    Disposition d;
    std::string shown;
    if (action == "default") {
        d = Disposition::default_action;
        shown = "{sa_handler=SIG_DFL}";
    } else if (action == "ignore") {
        d = Disposition::ignore;
        shown = "{sa_handler=SIG_IGN}";
    } else if (action == "catch") {
        d = Disposition::handler;
        shown = "{sa_handler=handler, sa_flags=0}";
    } else if (action == "restart") {
        d = Disposition::handler_restart;
        shown = "{sa_handler=handler, sa_flags=SA_RESTART}";
    } else {
        throw ScriptError("trap: bad action '" + action + "' (default, ignore, catch, restart)");
    }
    s.processes().check_alive(p, "trap");
    int r = s.processes().set_signal_action(p, sig, d);
    s.out.line(s.processes().prefix(p) + "sigaction(" + signal_name(sig) + ", " + shown +
               ", NULL)" + result_text(r) + "\n");
    return r < 0 ? 1 : 0;
}

int wait(Session &s, Invocation &call)
{
    std::vector<Process *> which;
    if (call.args.size() == 1) {
        for (const auto &p : s.processes().all())
            which.push_back(p.get());
    } else {
        for (size_t i = 1; i < call.args.size(); i++)
            which.push_back(&named(s, "wait", call.args[i]));
    }
    // Everything has settled already: a call still going on waits for something only a later
    // command can bring.
    for (Process *p : which)
        if (!p->ended && p->running)
            throw ScriptError("wait: " + p->name + " is still in " + p->busy_in());
    return 0;
}

int ps(Session &s, Invocation &call)
{
    if (call.args.size() != 1)
        usage_error(call);
    std::string text = "  PID STAT COMMAND\n";
    for (const ProcessInfo &p : s.board().processes()) {
        char line[96];
        snprintf(line, sizeof line, "%5d %c    %s%s%s\n", p.pid, p.state,
                 p.kernel_thread ? "[" : "", p.name.c_str(), p.kernel_thread ? "]" : "");
        text += line;
    }
    s.out.out(text);
    return 0;
}

int lsof(Session &s, Invocation &call)
{
    if (call.args.size() > 2)
        usage_error(call);
    if (call.args.size() == 2)
        named(s, "lsof", call.args[1]);
    for (const auto &owned : s.processes().all()) {
        const Process &p = *owned;
        if (p.ended || (call.args.size() == 2 && p.name != call.args[1]))
            continue;
        for (const OpenFileInfo &f : s.board().open_files(p.pid))
            s.out.out(p.name + " " + std::to_string(f.fd) + " " +
                      (f.path.empty() ? "(deleted)" : f.path) + " " + open_flags_string(f.flags) +
                      " pos " + std::to_string(f.pos) + "\n");
    }
    return 0;
}

// Each row gives the name, the usage line, the help text, the kind of command and the function
// that runs it. A change to the words a function accepts has to be made in its usage line too.
const Command commands[] = {
    {"proc", "proc NAME [PARENT]", "make a process (with a parent: sharing its open files)",
     Command::Shell, proc},
    {"kill", "kill [-SIGNAL|-s SIGNAL] PROC... | kill -l [SIGNAL]...",
     "send a signal (default SIGTERM); -l: list the signals, or name them", Command::Shell, kill},
    {"trap", "trap PROC SIGNAL default|ignore|catch|restart",
     "what a signal does to a process (restart: a handler with SA_RESTART)", Command::Shell, trap},
    {"wait", "wait [PROC]...", "check that background calls have returned", Command::Shell, wait},
    {"ps", "ps", "list processes and kernel threads", Command::Shell, ps},
    {"lsof", "lsof [PROC]", "list open files: process, descriptor, path, flags, position",
     Command::Shell, lsof},
};

} // namespace

// The table sits in the unnamed namespace, so other command files can call theirs by the same
// name; this group joins it to its heading.
const CommandGroup process_commands = {"Processes", commands};

} // namespace tolmsh
