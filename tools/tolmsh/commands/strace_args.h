#ifndef TOLMSH_STRACE_ARGS_H
#define TOLMSH_STRACE_ARGS_H

// The arguments of a system call as strace shows them: pointers, the bytes of a buffer, poll's
// entries.

#include <cstddef>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/board_numbers.h"

namespace tolmsh
{

class UserBuffer;

// "NULL", or the address in hex.
std::string address_text(UserAddr addr);

// The bytes of a buffer the process passes: escaped text cut after strsize bytes with "...", or
// its address when the process cannot read them. As strace, only the bytes shown are read: a huge
// count costs nothing, and what follows them need not be readable.
std::string shown_bytes(const UserBuffer &b, size_t n, size_t strsize);

// "[{fd=3, events=POLLIN}]"; with revents the entries that have some, "[{fd=3, revents=POLLIN}]".
std::string pollfds_text(const std::vector<PollFd> &fds, bool revents);

} // namespace tolmsh

#endif
