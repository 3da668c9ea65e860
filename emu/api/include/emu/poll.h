#ifndef EMU_API_POLL_H
#define EMU_API_POLL_H

// The board's poll bits, for host code: emu::board_X is board_numbers::board_X, the
// one definition the console names them by too.

#include <board_numbers/poll.h>

namespace emu
{
using namespace board_numbers;
} // namespace emu

#endif
