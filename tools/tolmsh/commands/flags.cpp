#include "commands/flags.h"

#include <cstdio>
#include <string_view>

#include "language/numbers.h"

#include "board/board_numbers.h"

#include "tolm_ioctl.h"

namespace tolmsh
{

namespace
{

struct Flag {
    uint32_t value;
    const char *name;
};

// A flag of the board by its name, with that name.
#define FLAG(name)                                                                                 \
    {                                                                                              \
        static_cast<uint32_t>(board_##name), #name                                                 \
    }

// open_flags_string uses the masked access mode as an index here, so the entries must stay in the
// order of their values, 0 to 3.
const Flag access_modes[] = {FLAG(O_RDONLY), FLAG(O_WRONLY), FLAG(O_RDWR), FLAG(O_ACCMODE)};

const Flag open_flags[] = {
    FLAG(O_APPEND), FLAG(O_SYNC), FLAG(O_NONBLOCK), FLAG(O_CREAT),
    FLAG(O_TRUNC),  FLAG(O_EXCL), FLAG(O_NOCTTY),   FLAG(O_LARGEFILE),
};

// POLLWRNORM is POLLOUT on the board; it is shown under the first name.
const Flag poll_bits[] = {
    FLAG(POLLIN),     FLAG(POLLPRI),  FLAG(POLLOUT),    FLAG(POLLERR),
    FLAG(POLLHUP),    FLAG(POLLNVAL), FLAG(POLLRDNORM), FLAG(POLLRDBAND),
    FLAG(POLLWRBAND), FLAG(POLLMSG),  FLAG(POLLREMOVE), FLAG(POLLRDHUP),
};

// Names that are accepted but shown under the first name of their value.
const Flag open_aliases[] = {FLAG(O_NDELAY)};
const Flag poll_aliases[] = {FLAG(POLLWRNORM)};

// The VFS's own, then tolm's control commands.
const Flag ioctl_cmds[] = {
    FLAG(FIONREAD),
    FLAG(FIONBIO),
    FLAG(FIOASYNC),
    FLAG(FIOCLEX),
    FLAG(FIONCLEX),
    FLAG(FIOQSIZE),
    FLAG(FIGETBSZ),
    FLAG(FIFREEZE),
    FLAG(FITHAW),
    FLAG(FS_IOC_FIEMAP),
    {TOLM_IOC_NETINFO, "TOLM_IOC_NETINFO"},
    {TOLM_IOC_NETSTAT_POLL, "TOLM_IOC_NETSTAT_POLL"},
    {TOLM_IOC_RESET_STATS, "TOLM_IOC_RESET_STATS"},
};

#undef FLAG

// value is left alone when the name is not found, so lookups in several tables can be chained with
// ||.
template <size_t N>
bool lookup(const Flag (&table)[N], std::string_view name, uint32_t &value)
{
    for (const Flag &f : table)
        if (name == f.name) {
            value = f.value;
            return true;
        }
    return false;
}

// Names and numbers joined by '|', each looked up in the given tables.
template <typename Find>
bool parse_bits(const std::string &text, uint32_t &bits, Find find)
{
    if (text.empty())
        return false;
    uint32_t result = 0;
    size_t start = 0;
    // The test is <= so that a trailing '|' gives one more, empty part, which has to pass the same
    // check as the others.
    while (start <= text.size()) {
        size_t bar = text.find('|', start);
        std::string_view part(text.data() + start,
                              (bar == std::string::npos ? text.size() : bar) - start);
        // A part may be a name or a number, so "O_CREAT|0x800" can be mixed freely.
        uint32_t v = 0;
        if (!find(part, v) && !parse_u32(part, v))
            return false;
        // Values are simply joined: O_WRONLY|O_RDWR makes 3, which prints as O_ACCMODE.
        result |= v;
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    // Reached only when each part was understood; a failed parse leaves the caller's bits
    // unchanged.
    bits = result;
    return true;
}

template <size_t N>
void append_bits(std::string &out, uint32_t &bits, const Flag (&table)[N])
{
    // A value of 0 would match any bits and is skipped. A flag of several bits needs them all set,
    // and clearing them keeps a later entry from naming them again.
    for (const Flag &f : table)
        if (f.value != 0 && (bits & f.value) == f.value) {
            // out may come in with text already, as the access mode does in open_flags_string.
            if (!out.empty())
                out += '|';
            out += f.name;
            bits &= ~f.value;
        }
}

} // namespace

bool parse_open_flags(const std::string &text, uint32_t &flags)
{
    return parse_bits(text, flags, [](std::string_view name, uint32_t &v) {
        return lookup(access_modes, name, v) || lookup(open_flags, name, v) ||
               lookup(open_aliases, name, v);
    });
}

std::string open_flags_string(uint32_t flags)
{
    std::string out = access_modes[flags & board_O_ACCMODE].name;
    uint32_t rest = flags & ~static_cast<uint32_t>(board_O_ACCMODE);
    append_bits(out, rest, open_flags);
    if (rest) {
        out += '|';
        out += hex(rest);
    }
    return out;
}

bool parse_poll_events(const std::string &text, uint32_t &events)
{
    return parse_bits(text, events, [](std::string_view name, uint32_t &v) {
        return lookup(poll_bits, name, v) || lookup(poll_aliases, name, v);
    });
}

// events is a copy, so append_bits can use it up; what remains is printed in hex.
std::string poll_events_string(uint32_t events)
{
    std::string out;
    append_bits(out, events, poll_bits);
    if (events) {
        if (!out.empty())
            out += '|';
        out += hex(events);
    }
    // No events at all reads "0", which keeps the result from being empty.
    return out.empty() ? "0" : out;
}

bool parse_ioctl_cmd(const std::string &text, uint32_t &cmd)
{
    return lookup(ioctl_cmds, text, cmd) || parse_u32(text, cmd);
}

std::string ioctl_cmd_string(uint32_t cmd)
{
    for (const Flag &f : ioctl_cmds)
        if (f.value == cmd)
            return f.name;
    const char *dirs;
    switch (ioc_dir(cmd)) {
    case board__IOC_NONE:
        dirs = "_IOC_NONE";
        break;
    case board__IOC_READ:
        dirs = "_IOC_READ";
        break;
    case board__IOC_WRITE:
        dirs = "_IOC_WRITE";
        break;
    case board__IOC_READ | board__IOC_WRITE:
        dirs = "_IOC_READ|_IOC_WRITE";
        break;
    default:
        return hex(cmd); // not in the board's encoding
    }
    char buf[96];
    snprintf(buf, sizeof buf, "_IOC(%s, %#x, %#x, %#x)", dirs, ioc_type(cmd), ioc_nr(cmd),
             ioc_size(cmd));
    return buf;
}

} // namespace tolmsh
