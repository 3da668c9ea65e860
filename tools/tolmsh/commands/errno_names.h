#ifndef TOLMSH_ERRNO_NAMES_H
#define TOLMSH_ERRNO_NAMES_H

// The board's error numbers by name, with the texts the C library gives them.

#include <string>

#include "board/board_numbers.h"

namespace tolmsh
{

// The board's numbers with their names and texts (the kernel's restart codes among them: they never
// reach user code, but strace names them when a kernel lets one out).
using ErrnoName = ErrnoEntry;

// The entry of a board error number (positive), or null when the board has no such number.
const ErrnoName *errno_find(int number);
// "EAGAIN", or "ERRNO_600" for a number the board does not have.
std::string errno_name(int number);
// "Resource temporarily unavailable", or "Unknown error 600".
std::string errno_text(int number);
// The text of a call's negative result: "Bad address" for -EFAULT.
std::string error_text(long result);
// The board's number of a name such as "ENOSYS", or 0.
int errno_by_name(const std::string &name);

} // namespace tolmsh

#endif
