#ifndef EMU_API_FCNTL_H
#define EMU_API_FCNTL_H

// The board's open flags, fcntl's commands and the descriptor flag, for host code:
// emu::board_X is board_numbers::board_X, the one definition the console names them by too.

#include <board_numbers/fcntl.h>

namespace emu
{
using namespace board_numbers;
} // namespace emu

#endif
