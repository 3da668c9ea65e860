#ifndef TOLMSH_FILE_STATUS_H
#define TOLMSH_FILE_STATUS_H

// The arguments of the calls that ask about an open file or change its descriptor, as strace
// shows them: the board's struct stat64, fcntl's commands and the descriptor's flags.

#include <cstdint>
#include <string>

#include "board/board_numbers.h"

namespace tolmsh
{

// "{st_mode=S_IFCHR|0600, st_rdev=makedev(0xfe, 0), ...}" for a device node,
// "{st_mode=S_IFREG|0644, st_size=12, ...}" for any other.
std::string stat64_text(const Stat64 &st);

// "F_GETFL", else the number.
std::string fcntl_cmd_string(std::uint32_t cmd);
// "FD_CLOEXEC", "0", or unknown bits in hex after it.
std::string fd_flags_string(std::uint32_t flags);

} // namespace tolmsh

#endif
