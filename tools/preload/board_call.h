#ifndef TOLM_PRELOAD_BOARD_CALL_H
#define TOLM_PRELOAD_BOARD_CALL_H

// The calls a host program makes on the board, as its preload library hands them to the console
// over the socket it inherits: a request, the bytes it carries, then the console's reply and the
// bytes it carries back. Every number in them is the board's (open flags, poll bits, ioctl
// commands, errno values in a negative result); the preload library translates the host's.

#include <cstdint>

namespace board_call
{

// The environment variable that names the program's end of the socket.
inline constexpr const char *socket_variable = "TOLM_BOARD_FD";

enum Op : std::uint32_t {
    op_open = 1, // flags, mode; data: the path
    op_close,
    op_read,  // count; the buffer's usable bytes; reply: what the call read
    op_write, // count; the buffer's usable bytes; data: those bytes
    op_lseek, // offset, whence
    op_poll,  // nfds, timeout in ms; data and reply: the entries (fd, events, revents)
    op_ioctl, // cmd; value (no buffer) or the buffer's size and usable bytes; data and reply: them
    op_dup,   // fd
    op_dup2,  // fd, the new descriptor
    op_fcntl, // cmd, arg (the board's numbers); F_DUPFD's new descriptor as open's
    op_fstat, // the buffer's usable bytes; reply: the board's struct stat64 as far as usable
    op_stat,  // the buffer's usable bytes; data: the path; reply: as fstat's
};
// open, dup and fcntl's F_DUPFD: the last argument is the number the new descriptor is to have,
// that of a host descriptor the library holds for it.
inline constexpr int number_arg = 3;

// A buffer the host program passed: usable is how many of its first bytes it may access (the
// console maps only those, so that the board's copy faults where the host's would); a null
// pointer stays a null pointer.
struct Request {
    std::uint32_t op;
    std::int32_t fd;
    std::uint32_t arg[4]; // the call's numbers, as listed for each op
    std::uint32_t null;   // the buffer is a null pointer
    std::uint32_t len;    // the bytes that follow
};

struct Reply {
    std::int32_t result; // the call's result: a count, a descriptor, 0, or a negative board errno
    std::uint32_t len;   // the bytes that follow
};

// A poll entry as the board's poll array holds it.
struct PollEntry {
    std::int32_t fd;
    std::int16_t events;
    std::int16_t revents;
};

// The most a buffer carries across: the board's processes have 2 GiB of address space and the
// console maps each call's buffer in it.
inline constexpr std::uint32_t max_buffer = 1u << 20;

} // namespace board_call

#endif
