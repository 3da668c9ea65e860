#ifndef TOLMSH_BOARD_EMULATED_SYSCALLS_H
#define TOLMSH_BOARD_EMULATED_SYSCALLS_H

// A system call given by number, made by the calling process's user code on the emulated board.

#include "board/board.h"

namespace tolmsh
{

// From a process's own user code: the call's result (a negative board errno on failure);
// -ENOSYS for a number the console never makes. exit does not return.
long emulated_syscall(const Syscall &call);

} // namespace tolmsh

#endif
