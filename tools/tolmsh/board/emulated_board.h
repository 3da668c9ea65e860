#ifndef TOLMSH_BOARD_EMULATED_BOARD_H
#define TOLMSH_BOARD_EMULATED_BOARD_H

// The board as the emulated kernel in the console's own process: each operation is the kernel's
// host interface (emu/api), each call made by a process's own user code on its host thread.

#include <memory>

#include "board/board.h"

namespace tolmsh
{

// Boots a fresh emulated kernel; one board at a time.
std::unique_ptr<Board> make_emulated_board();

} // namespace tolmsh

#endif
