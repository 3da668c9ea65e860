// Host programs run as board processes.

#include "commands/commands.h"
#include "commands/processes.h"
#include "language/command_line.h"
#include "language/script_error.h"
#include "programs/board_programs.h"
#include "programs/host_programs.h"
#include "session.h"

namespace tolmsh
{

namespace
{

int run(Session &s, Invocation &call)
{
    size_t first = 1;
    std::string name;
    if (call.args.size() > 1 && call.args[1] == "-n") {
        if (call.args.size() < 3 || !is_identifier(call.args[2]))
            usage_error(call);
        name = call.args[2];
        first = 3;
    }
    if (call.args.size() <= first)
        usage_error(call);
    std::vector<std::string> argv(call.args.begin() + static_cast<long>(first), call.args.end());
    // The emulated board runs the host's build of a program, the real one its own build.
    HostProgram *host = nullptr;
    Process *process = nullptr;
    if (s.board().emulated()) {
        host = &s.programs().start(argv, name, !call.background);
        process = host->process;
    } else {
        process = &start_board_program(s, argv, name);
    }
    if (call.background)
        return 0;
    s.report();
    std::optional<Outcome> end = s.board().termination(process->pid);
    if (host)
        host->foreground = false;
    if (!end)
        throw ScriptError(process->name +
                          " blocked in the kernel; it goes on in the background (use '&')");
    return end->killed() ? 128 + end->signal : end->status;
}

const Command commands[] = {
    {"run", "run [-n NAME] PROGRAM [ARG]... [&]",
     "run a host program as a board process (named NAME, else after the program); a name "
     "without '/' is one of the board's programs, which the real kernel runs from its own /bin",
     Command::Shell, run, false, true},
};

} // namespace

const CommandGroup program_commands = {"Programs", commands};

} // namespace tolmsh
