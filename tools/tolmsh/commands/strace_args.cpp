#include "commands/strace_args.h"

#include <algorithm>

#include "commands/flags.h"
#include "commands/user_buffer.h"
#include "language/escape.h"
#include "language/numbers.h"

namespace tolmsh
{

std::string address_text(UserAddr addr)
{
    return addr == 0 ? "NULL" : hex(addr);
}

std::string shown_bytes(const UserBuffer &b, size_t n, size_t strsize)
{
    std::string bytes;
    const size_t shown = std::min(n, strsize);
    if (!b.read(shown, bytes))
        return address_text(b.address());
    return quote_text(bytes, strsize) + (n > shown ? "..." : "");
}

std::string pollfds_text(const std::vector<PollFd> &fds, bool revents)
{
    std::string out = "[";
    bool first = true;
    for (const PollFd &p : fds) {
        if (revents && p.revents == 0)
            continue;
        if (!first)
            out += ", ";
        first = false;
        out += "{fd=" + std::to_string(p.fd) + (revents ? ", revents=" : ", events=") +
               poll_events_string(static_cast<std::uint16_t>(revents ? p.revents : p.events)) + "}";
    }
    return out + "]";
}

} // namespace tolmsh
