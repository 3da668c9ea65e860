// Host programs run as board processes.

#include "commands/commands.h"
#include "commands/processes.h"
#include "language/script_error.h"
#include "programs/host_programs.h"
#include "session.h"

#include <emu/process.h>

namespace tolmsh
{

namespace
{

int run(Session &s, Invocation &call)
{
    if (call.args.size() < 2)
        usage_error(call);
    std::vector<std::string> argv(call.args.begin() + 1, call.args.end());
    HostProgram &p = s.programs().start(argv);
    if (call.background)
        return 0;
    s.report();
    std::optional<emu::Outcome> end = emu::termination(p.process->pid);
    if (!end)
        throw ScriptError(p.process->name +
                          " blocked in the kernel; it goes on in the background (use '&')");
    return end->killed() ? 128 + end->signal : end->status;
}

const Command commands[] = {
    {"run", "run PROGRAM [ARG]... [&]",
     "run a host program as a board process: its calls on /dev, /proc/driver, /proc/board and "
     "/proc/net go to the board; a name without '/' is one of the board's programs, else found "
     "in PATH",
     Command::Shell, run, false, true},
};

} // namespace

const CommandGroup program_commands = {"Programs", commands};

} // namespace tolmsh
