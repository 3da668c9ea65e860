// The kernel log: dmesg.

#include "commands/applet_options.h"
#include "commands/commands.h"
#include "language/numbers.h"
#include "language/script_error.h"
#include "session.h"

namespace tolmsh
{

namespace
{

// The levels taken off the lines (without -r), as dmesg shows them.
std::string without_levels(const std::string &text)
{
    std::string out;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        size_t start = at;
        if (end - at > 3 && text[at] == '<' && text[at + 1] >= '0' && text[at + 1] <= '7' &&
            text[at + 2] == '>')
            start += 3;
        out.append(text, start, end - start);
        at = end;
    }
    return out;
}

// dmesg [-cr] [-n LEVEL] [-s SIZE]: -n sets the level below which kernel messages show on the
// console as they are made, and shows nothing; -s reads that many bytes of the log's end.
int dmesg(Session &s, Invocation &call)
{
    AppletOptions options = parse_applet_options(call, "crn:s:");
    if (!options.operands.empty())
        usage_error(call);
    if (options.has('n')) {
        long long level = 0;
        if (!parse_integer(options.value('n'), level, 0, 10))
            throw ScriptError("dmesg: invalid number '" + options.value('n') + "'");
        // The kernel takes 1 to 8 (8 shows every message).
        if (level < 1 || level > 8) {
            s.out.err("dmesg: klogctl: Invalid argument\n");
            return 1;
        }
        s.options.console_loglevel = static_cast<int>(level);
        return 0;
    }
    // The kernel's buffer as it holds it: each line after its level, "<6>text\n"; the oldest
    // line may have lost its beginning to the ring.
    std::string text = s.board().log_buffer();
    if (options.has('s')) {
        long long size = 0;
        if (!parse_integer(options.value('s'), size, 0, 1LL << 30))
            throw ScriptError("dmesg: invalid number '" + options.value('s') + "'");
        if (text.size() > static_cast<size_t>(size))
            text.erase(0, text.size() - static_cast<size_t>(size));
    }
    // The line still open is ended, as dmesg ends its output.
    if (!text.empty() && text.back() != '\n')
        text += '\n';
    s.out.out(options.has('r') ? text : without_levels(text));
    if (options.has('c'))
        s.board().log_clear();
    return 0;
}

const Command commands[] = {
    {"dmesg", "dmesg [-cr] [-n LEVEL] [-s SIZE]",
     "print the kernel log (-c: then clear it, -r: with levels); -n: the console log level",
     Command::Shell, dmesg},
};

} // namespace

const CommandGroup log_commands = {"Kernel log ('set log on' shows each command's lines)",
                                   commands};

} // namespace tolmsh
