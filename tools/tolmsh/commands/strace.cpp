#include "commands/strace.h"

#include "commands/errno_names.h"

#include "board/board_numbers.h"

namespace tolmsh
{

namespace
{

std::string join(const std::vector<std::string> &parts)
{
    std::string out;
    for (const std::string &p : parts) {
        if (!out.empty())
            out += ", ";
        out += p;
    }
    return out;
}

// Shared by call_line and resumed_line so that both end alike: update goes inside the parenthesis,
// note behind the result.
std::string tail(const CallText &call, long result)
{
    std::string out = call.update;
    out += ")";
    out += result_text(result);
    if (!call.note.empty())
        out += " " + call.note;
    return out;
}

} // namespace

std::string result_text(long result)
{
    if (result >= 0)
        return " = " + std::to_string(result);
    int err = static_cast<int>(-result);
    std::string body = errno_name(err) + " (" + errno_text(err) + ")";
    // A restart code has no errno for user space: the call would have been restarted.
    if (err == board_ERESTARTSYS || err == board_ERESTARTNOINTR || err == board_ERESTARTNOHAND)
        return " = ? " + body;
    return " = -1 " + body;
}

std::string call_line(const CallText &call, long result)
{
    std::vector<std::string> all = call.in;
    all.insert(all.end(), call.out.begin(), call.out.end());
    return call.name + "(" + join(all) + tail(call, result);
}

std::string unfinished_line(const CallText &call)
{
    std::string line = call.name + "(" + join(call.in);
    // out is still empty here, so has_out decides on the comma: "read(3, <unfinished ...>" has
    // more to come, "close(3 <unfinished ...>" has not.
    if (call.has_out && !call.in.empty())
        line += ",";
    return line + " <unfinished ...>";
}

std::string in_flight_line(const CallText &call)
{
    std::string line = call.name + "(" + join(call.in);
    if (call.has_out)
        line += call.in.empty() ? "..." : ", ...";
    return line + ")";
}

std::string resumed_line(const CallText &call, long result)
{
    return "<... " + call.name + " resumed>" + join(call.out) + tail(call, result);
}

std::string interrupted_line(const CallText &call)
{
    return "<... " + call.name + " resumed> <unfinished ...>) = ?";
}

std::string ended_line(const CallText &call)
{
    return "<... " + call.name + " resumed>) = ?";
}

} // namespace tolmsh
