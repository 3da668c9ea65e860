#include "host_numbers.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <board_numbers/errno.h>
#include <board_numbers/fcntl.h>
#include <board_numbers/ioctl.h>
#include <board_numbers/poll.h>
#include <board_numbers/signal.h>

namespace host_numbers
{

using namespace board_numbers;

namespace
{

struct Bit {
    std::uint32_t board;
    std::uint32_t host;
};

// The board's open flags beside the host's of the same name; the access mode (the low two bits,
// O_ACCMODE) is the same on both and crosses as it is.
constexpr Bit open_flags[] = {
#define BOARD_OPEN_FLAG(name, value)      {value, name},
#define BOARD_OPEN_FLAG_ALIAS(name, same) // the same bit again
#include "../../emu/include/asm/fcntl.def"
#undef BOARD_OPEN_FLAG
#undef BOARD_OPEN_FLAG_ALIAS
};

// The host's C library has no POLLREMOVE: the bit never crosses.
#ifndef POLLREMOVE
#define POLLREMOVE 0
#endif
constexpr Bit poll_bits[] = {
#define BOARD_POLL(name, value)      {value, name},
#define BOARD_POLL_ALIAS(name, same) {board_##same, name},
#include "../../emu/include/asm/poll.def"
#undef BOARD_POLL
#undef BOARD_POLL_ALIAS
};

// The bits of a table's from side in its to side's numbers. Entries without a bit on both sides
// (the open flags' access modes, a flag the host does not have) stand for no bit.
template <std::size_t N>
std::uint32_t translate(const Bit (&table)[N], std::uint32_t Bit::*from, std::uint32_t Bit::*to,
                        std::uint32_t bits)
{
    std::uint32_t out = 0;
    for (const Bit &b : table)
        if (b.*from != 0 && b.*to != 0 && (bits & b.*from) == b.*from)
            out |= b.*to;
    return out;
}

template <std::size_t N>
std::uint32_t to_board(const Bit (&table)[N], std::uint32_t host)
{
    return translate(table, &Bit::host, &Bit::board, host);
}

template <std::size_t N>
std::uint32_t to_host(const Bit (&table)[N], std::uint32_t board)
{
    return translate(table, &Bit::board, &Bit::host, board);
}

// The host's number of an errno name, from its C library's names.
int host_errno_named(const char *name)
{
    for (int e = 1; e < 4096; e++) {
        const char *n = strerrorname_np(e);
        if (n && std::strcmp(n, name) == 0)
            return e;
    }
    return 0;
}

int host_signal_named(const char *name)
{
    for (int sig = 1; sig < NSIG; sig++) {
        const char *n = sigabbrev_np(sig);
        if (n && std::strcmp(n, name + 3) == 0) // the board's names begin with "SIG"
            return sig;
    }
    return 0;
}

struct VfsIoctl {
    unsigned long host;
    std::uint32_t board;
    IoctlArgument argument;
    std::uint32_t size;
};

// The commands the board's VFS serves itself that a host program reaches through its own
// headers, with the argument each takes.
const VfsIoctl vfs_ioctls[] = {
    {FIONREAD, board_FIONREAD, IoctlArgument::out, sizeof(int)},
    {FIONBIO, board_FIONBIO, IoctlArgument::in, sizeof(int)},
    {FIOASYNC, board_FIOASYNC, IoctlArgument::in, sizeof(int)},
    {FIOCLEX, board_FIOCLEX, IoctlArgument::value, 0},
    {FIONCLEX, board_FIONCLEX, IoctlArgument::value, 0},
    {FIOQSIZE, board_FIOQSIZE, IoctlArgument::out, 8},
};

struct FcntlCommand {
    int host;
    int board;
};

const FcntlCommand fcntl_commands[] = {
    {F_DUPFD, board_F_DUPFD}, {F_DUPFD_CLOEXEC, board_F_DUPFD_CLOEXEC},
    {F_GETFD, board_F_GETFD}, {F_SETFD, board_F_SETFD},
    {F_GETFL, board_F_GETFL}, {F_SETFL, board_F_SETFL},
};
static_assert(FD_CLOEXEC == board_FD_CLOEXEC);

} // namespace

bool board_fcntl(int host_cmd, std::uint32_t *board_cmd)
{
    for (const FcntlCommand &c : fcntl_commands) {
        if (c.host == host_cmd) {
            *board_cmd = static_cast<std::uint32_t>(c.board);
            return true;
        }
    }
    return false;
}

std::uint32_t board_open_flags(int host_flags)
{
    const auto host = static_cast<std::uint32_t>(host_flags);
    return (host & O_ACCMODE) | to_board(open_flags, host & ~static_cast<std::uint32_t>(O_ACCMODE));
}

int host_open_flags(std::uint32_t board_flags)
{
    const std::uint32_t mode = board_O_ACCMODE;
    return static_cast<int>((board_flags & mode) | to_host(open_flags, board_flags & ~mode));
}

int host_errno(int board_errno)
{
    // Looked up once: a program's errors are few, the names many.
    static int host[sizeof board_errnos / sizeof board_errnos[0]];
    for (std::size_t i = 0; i < sizeof board_errnos / sizeof board_errnos[0]; i++) {
        const ErrnoEntry &e = board_errnos[i];
        if (e.number != board_errno)
            continue;
        if (host[i] == 0)
            host[i] = host_errno_named(e.name);
        return host[i] != 0 ? host[i] : EIO;
    }
    return EIO;
}

std::uint16_t board_poll_events(short host_events)
{
    return static_cast<std::uint16_t>(to_board(poll_bits, static_cast<std::uint16_t>(host_events)));
}

short host_poll_events(std::uint16_t board_events)
{
    return static_cast<short>(to_host(poll_bits, board_events));
}

int host_signal(int board_signal)
{
    for (const SignalEntry &s : board_signals)
        if (s.number == board_signal)
            return host_signal_named(s.name);
    return 0;
}

int board_signal(int host_signal)
{
    const char *name = sigabbrev_np(host_signal);
    if (!name)
        return 0;
    for (const SignalEntry &s : board_signals)
        if (std::strcmp(s.name + 3, name) == 0)
            return s.number;
    return 0;
}

IoctlCommand board_ioctl(unsigned long host_cmd)
{
    for (const VfsIoctl &v : vfs_ioctls)
        if (v.host == host_cmd)
            return {v.board, v.argument, v.size};
    const auto cmd = static_cast<std::uint32_t>(host_cmd);
    const std::uint32_t dir = ioc_dir(cmd), size = ioc_size(cmd);
    const bool reads = dir & board__IOC_WRITE, fills = dir & board__IOC_READ;
    if (size == 0 || (!reads && !fills))
        return {cmd, IoctlArgument::value, 0};
    return {cmd,
            reads && fills ? IoctlArgument::in_out
            : reads        ? IoctlArgument::in
                           : IoctlArgument::out,
            size};
}

} // namespace host_numbers
