#include "commands/help.h"

#include "commands/commands.h"

namespace tolmsh
{

std::string usage_text()
{
    return "Usage: tolmsh [SCRIPT | -]\n"
           "       tolmsh -c COMMANDS\n"
           "\n"
           "The console of the emulated board: boots the board's kernel, then runs the commands "
           "of\n"
           "SCRIPT, of standard input ('-', or no SCRIPT when it is not a terminal), of COMMANDS, "
           "or\n"
           "of an interactive session on a terminal (line editing and history; the board's clock\n"
           "follows real time there). Every system call of a process is shown as strace shows it.\n"
           "\n"
           "Exit status: 0; 1 when the kernel reported a BUG or a leak; 2 on an error of the "
           "console\n"
           "in a script (unknown command, bad argument, missing file); or the status given to "
           "exit.\n"
           "\n" +
           command_list();
}

std::string command_list()
{
    std::string text;
    for (const CommandGroup *group : command_groups()) {
        text += std::string(group->title) + ":\n";
        for (const Command &c : group->commands) {
            std::string synopsis = c.synopsis;
            if (c.where != Command::Shell)
                synopsis = "[PROC:] " + synopsis;
            text += "  " + synopsis;
            if (synopsis.size() < 38)
                text += std::string(38 - synopsis.size(), ' ');
            else
                text += "\n" + std::string(40, ' ');
            text += std::string(c.summary) + "\n";
        }
    }
    return text;
}

} // namespace tolmsh
