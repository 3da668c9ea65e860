#ifndef EMU_API_ERRNO_H
#define EMU_API_ERRNO_H

// The board's error numbers, for host code: emu::board_X is board_numbers::board_X, the
// one definition the console names them by too.

#include <board_numbers/errno.h>

namespace emu
{
using namespace board_numbers;
} // namespace emu

#endif
