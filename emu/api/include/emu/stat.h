#ifndef EMU_API_STAT_H
#define EMU_API_STAT_H

// The board's file modes and the record fstat64 and stat64 fill, for host code: emu::board_X is
// board_numbers::board_X, the one definition the console names them by too.

#include <board_numbers/stat.h>

namespace emu
{
using namespace board_numbers;
} // namespace emu

#endif
