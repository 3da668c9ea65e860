#include "commands/commands.h"

#include "language/script_error.h"

namespace tolmsh
{

namespace
{

const CommandGroup *const groups[] = {
    &shell_commands,   &module_commands, &file_commands,  &log_commands,     &process_commands,
    &syscall_commands, &time_commands,   &fault_commands, &program_commands,
};

} // namespace

std::span<const CommandGroup *const> command_groups()
{
    return groups;
}

// Names are compared whole, and the first match in group order wins.
const Command *find_command(const std::string &name)
{
    for (const CommandGroup *group : groups)
        for (const Command &c : group->commands)
            if (name == c.name)
                return &c;
    return nullptr;
}

std::string usage_line(const Invocation &call)
{
    // An unknown name is no error here: the line then shows the name as typed.
    const Command *c = find_command(call.args[0]);
    return std::string("usage: ") + (c ? c->synopsis : call.args[0].c_str());
}

void usage_error(const Invocation &call)
{
    throw ScriptError(usage_line(call));
}

} // namespace tolmsh
