#include "commands/console_output.h"

#include <string>

#include "terminal/output.h"
#include "commands/processes.h"

namespace tolmsh
{

namespace
{

std::string prefix_of(const ProcessTable &processes, Pid pid)
{
    for (const auto &p : processes.all())
        if (p->pid == pid)
            return processes.prefix(*p);
    std::string prefix = "[";
    prefix += std::to_string(pid);
    prefix += "] ";
    return prefix;
}

} // namespace

void show_process_text(Output &out, const std::string &prefix, const std::string &text)
{
    for (size_t at = 0; at < text.size();) {
        size_t newline = text.find('\n', at);
        size_t end = newline == std::string::npos ? text.size() : newline + 1;
        out.line(prefix + text.substr(at, end - at));
        at = end;
    }
}

void show_console_output(Output &out, Board &board, const ProcessTable &processes)
{
    for (const ConsoleText &piece : board.take_console_output())
        show_process_text(out, prefix_of(processes, piece.pid), piece.text);
}

} // namespace tolmsh
