// The kernel log: dmesg.

#include "commands/commands.h"
#include "session.h"

#include <emu/log.h>

namespace tolmsh
{

namespace
{

int dmesg(Session &s, Invocation &call)
{
    bool clear = false, raw = false;
    for (size_t i = 1; i < call.args.size(); i++) {
        if (call.args[i] == "-c")
            clear = true;
        else if (call.args[i] == "-r")
            raw = true;
        else
            usage_error(call);
    }
    for (const emu::LogLine &l : emu::log_since(0)) {
        std::string line;
        if (raw) {
            line += '<';
            line += std::to_string(l.level);
            line += '>';
        }
        line += l.text;
        line += '\n';
        s.out.out(line);
    }
    if (clear)
        emu::log_clear();
    return 0;
}

const Command commands[] = {
    {"dmesg", "dmesg [-c] [-r]", "print the kernel log (-c: then clear it, -r: with levels)",
     Command::Shell, dmesg},
};

} // namespace

const CommandGroup log_commands = {"Kernel log ('set log on' shows each command's lines)",
                                   commands};

} // namespace tolmsh
