#ifndef TOLM_PRELOAD_HOST_NUMBERS_H
#define TOLM_PRELOAD_HOST_NUMBERS_H

// The host's numbers and the board's where they differ: open flags, errno values, poll bits,
// signals and the ioctl commands the board's VFS serves itself. Each translation reads the board's
// table (asm/*.def) and finds the host's number of the same name.

#include <cstdint>

namespace host_numbers
{

// Host open flags as the board's: O_NONBLOCK 0x800 on the host is 0x80 on the board. Host flags
// the board has no name for are dropped.
std::uint32_t board_open_flags(int host_flags);
int host_open_flags(std::uint32_t board_flags);

// A board errno value as the host's (ENOSYS 89 is the host's 38); EIO for one the host lacks.
int host_errno(int board_errno);

std::uint16_t board_poll_events(short host_events);
short host_poll_events(std::uint16_t board_events);

// Signal numbers by name; 0 where the other side has no signal of that name.
int host_signal(int board_signal);
int board_signal(int host_signal);

// A host fcntl command as the board's: false for one the board's kernel does not serve (locks,
// owners, leases ...). FD_CLOEXEC is the same bit on both.
bool board_fcntl(int host_cmd, std::uint32_t *board_cmd);

// How an ioctl's third argument crosses.
enum class IoctlArgument {
    value,  // a number, passed as it is
    in,     // a pointer to size bytes the call reads
    out,    // a pointer to size bytes the call fills
    in_out, // both
};
struct IoctlCommand {
    std::uint32_t cmd; // the board's command
    IoctlArgument argument;
    std::uint32_t size;
};
// A host program's ioctl command on a board descriptor: the VFS's own (FIONBIO ...) become the
// board's; any other is taken to be in the board's encoding already, as tolm's are, and its
// argument is what the encoding says.
IoctlCommand board_ioctl(unsigned long host_cmd);

} // namespace host_numbers

#endif
