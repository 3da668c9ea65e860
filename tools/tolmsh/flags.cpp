/*
 * Turns the text of open flags, poll events and ioctl commands into numbers and back, using tables
 * of name and value pairs. Reading splits flags and events at '|' and tries each part as a name,
 * then as a number, so both forms can be mixed. Writing goes through the tables in order, clears
 * each bit it has named and shows what is left in hex, so no set bit is lost. An ioctl command is
 * one whole value, not a set of bits, so it is matched by equality and otherwise shown by its _IOC
 * fields.
 */
#include "flags.h"

#include <cstdio>
#include <string_view>

#include "numbers.h"

#include "asm/fcntl.h"
#include "asm/ioctl.h"
#include "asm/poll.h"

#include "linux/drv/tolm/tolm_ioctl.h"

namespace tolmsh
{

namespace
{

struct Flag {
    uint32_t value;
    const char *name;
};

// open_flags_string indexes this table with flags & O_ACCMODE, so the entries must stay in the
// order of their values, 0 to 3.
const Flag access_modes[] = {
    {O_RDONLY, "O_RDONLY"}, {O_WRONLY, "O_WRONLY"}, {O_RDWR, "O_RDWR"}, {O_ACCMODE, "O_ACCMODE"}};

const Flag open_flags[] = {
    {O_APPEND, "O_APPEND"}, {O_SYNC, "O_SYNC"}, {O_NONBLOCK, "O_NONBLOCK"}, {O_CREAT, "O_CREAT"},
    {O_TRUNC, "O_TRUNC"},   {O_EXCL, "O_EXCL"}, {O_NOCTTY, "O_NOCTTY"},
};

// POLLWRNORM is POLLOUT on the board; it is shown under the first name.
const Flag poll_bits[] = {
    {POLLIN, "POLLIN"},         {POLLPRI, "POLLPRI"},       {POLLOUT, "POLLOUT"},
    {POLLERR, "POLLERR"},       {POLLHUP, "POLLHUP"},       {POLLNVAL, "POLLNVAL"},
    {POLLRDNORM, "POLLRDNORM"}, {POLLRDBAND, "POLLRDBAND"}, {POLLWRBAND, "POLLWRBAND"},
    {POLLMSG, "POLLMSG"},       {POLLREMOVE, "POLLREMOVE"}, {POLLRDHUP, "POLLRDHUP"},
};

// Names that are accepted but shown under the first name of their value.
const Flag open_aliases[] = {{O_NDELAY, "O_NDELAY"}};
const Flag poll_aliases[] = {{POLLWRNORM, "POLLWRNORM"}};

// The VFS's own, then tolm's control commands.
const Flag ioctl_cmds[] = {
    {FIONREAD, "FIONREAD"},
    {FIONBIO, "FIONBIO"},
    {FIOASYNC, "FIOASYNC"},
    {FIOCLEX, "FIOCLEX"},
    {FIONCLEX, "FIONCLEX"},
    {FIOQSIZE, "FIOQSIZE"},
    {TOLM_IOC_NETINFO, "TOLM_IOC_NETINFO"},
    {TOLM_IOC_NETSTAT_POLL, "TOLM_IOC_NETSTAT_POLL"},
    {TOLM_IOC_RESET_STATS, "TOLM_IOC_RESET_STATS"},
};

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
    while (start <= text.size()) {
        size_t bar = text.find('|', start);
        std::string_view part(text.data() + start,
                              (bar == std::string::npos ? text.size() : bar) - start);
        uint32_t v = 0;
        // An empty part, as in "POLLIN|" or "POLLIN||POLLERR", is neither a name nor a number and
        // fails the whole text.
        if (!find(part, v) && !parse_u32(part, v))
            return false;
        result |= v;
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    // Stored only once every part has parsed, so a failed call leaves the caller's value as it
    // was.
    bits = result;
    return true;
}

template <size_t N>
void append_bits(std::string &out, uint32_t &bits, const Flag (&table)[N])
{
    // A zero value would match any bits, so it is skipped; a value of several bits is named only
    // when all of them are set. Clearing the named bits keeps a later entry from naming them again
    // and leaves the caller the unnamed rest.
    for (const Flag &f : table)
        if (f.value != 0 && (bits & f.value) == f.value) {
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
    // O_RDONLY is 0 and has no bit to test for, so the access mode is picked by index and comes
    // first: 2 gives "O_RDWR".
    std::string out = access_modes[flags & O_ACCMODE].name;
    uint32_t rest = flags & ~static_cast<uint32_t>(O_ACCMODE);
    append_bits(out, rest, open_flags);
    if (rest)
        out += "|" + hex(rest);
    return out;
}

bool parse_poll_events(const std::string &text, uint32_t &events)
{
    return parse_bits(text, events, [](std::string_view name, uint32_t &v) {
        return lookup(poll_bits, name, v) || lookup(poll_aliases, name, v);
    });
}

std::string poll_events_string(uint32_t events)
{
    std::string out;
    append_bits(out, events, poll_bits);
    if (events) {
        if (!out.empty())
            out += '|';
        out += hex(events);
    }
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
    switch (_IOC_DIR(cmd)) {
    case _IOC_NONE:
        dirs = "_IOC_NONE";
        break;
    case _IOC_READ:
        dirs = "_IOC_READ";
        break;
    case _IOC_WRITE:
        dirs = "_IOC_WRITE";
        break;
    case _IOC_READ | _IOC_WRITE:
        dirs = "_IOC_READ|_IOC_WRITE";
        break;
    default:
        // The field macros mean nothing for such a value, so it is shown whole.
        return hex(cmd); // not in the board's encoding
    }
    char buf[96];
    // The longest result is 62 characters, with both directions and three fields of ten
    // characters, so buf has room to spare.
    snprintf(buf, sizeof buf, "_IOC(%s, %#x, %#x, %#x)", dirs, _IOC_TYPE(cmd), _IOC_NR(cmd),
             _IOC_SIZE(cmd));
    return buf;
}

} // namespace tolmsh
