#ifndef EMU_API_SIGNAL_H
#define EMU_API_SIGNAL_H

// The board's signal numbers, for host code: emu::board_X is board_numbers::board_X, the
// one definition the console names them by too.

#include <board_numbers/signal.h>

namespace emu
{
using namespace board_numbers;
} // namespace emu

#endif
