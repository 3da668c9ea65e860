#ifndef TOLMSH_COMMANDS_H
#define TOLMSH_COMMANDS_H

// The console's commands, in groups; each group lives in a file of its own (commands_*.cpp).

#include <span>
#include <string>
#include <vector>

namespace tolmsh
{

class Session;
struct Process;

struct Invocation {
    std::vector<std::string> args; // args[0] is the command's name
    Process *process = nullptr;    // where it runs: the named process, or the shell's own
    std::string result_variable;   // NAME of "NAME = command ...", for a system call's result
    bool background = false;
};

struct Command {
    enum Where {
        Shell,     // the console itself: no process prefix
        Process,   // runs in a process: "NAME: command", the shell's own without a prefix
        SystemCall // a system call of a process: "NAME: [VAR =] call ... [&]"
    };
    const char *name;
    const char *synopsis; // "insmod FILE [NAME=VALUE]..."
    const char *summary;  // one line for help
    Where where;
    // Returns the command's status: 0 on success. Throws ScriptError on a console error.
    int (*run)(Session &session, Invocation &call);
    // A command of a process that is made as a system call and may go on in the background
    // ("PROC: exit &"), as a call does.
    bool background_in_process = false;
    // A command of the console that may go on in the background ("run PROGRAM &").
    bool background_in_shell = false;
    // A board command whose code may keep running ("cat /dev/tolm0 &"), in any process.
    bool board_command = false;
};

struct CommandGroup {
    const char *title;
    std::span<const Command> commands;
};

extern const CommandGroup shell_commands;   // commands_shell.cpp: echo, set, help, exit ...
extern const CommandGroup module_commands;  // commands_modules.cpp: insmod, rmmod, lsmod, modinfo
extern const CommandGroup file_commands;    // commands_files.cpp: mknod, rm, mkdir, ls, cat
extern const CommandGroup log_commands;     // commands_log.cpp: dmesg
extern const CommandGroup process_commands; // commands_processes.cpp: proc, kill, trap, wait ...
extern const CommandGroup syscall_commands; // commands_syscalls.cpp: open, read, write ...
extern const CommandGroup time_commands;    // commands_time.cpp: sleep, tick, date, clock
extern const CommandGroup fault_commands;   // commands_faults.cpp: fail, faults, resolve
extern const CommandGroup program_commands; // commands_run.cpp: run

// Every group, in the order help shows them.
std::span<const CommandGroup *const> command_groups();
const Command *find_command(const std::string &name);

// The usage line of a command: "usage: insmod FILE [NAME=VALUE]...".
std::string usage_line(const Invocation &call);
// Throws that line as the console error of a command called wrongly.
[[noreturn]] void usage_error(const Invocation &call);

} // namespace tolmsh

#endif
