#ifndef TOLMSH_BOARD_BOARD_FACTORY_H
#define TOLMSH_BOARD_BOARD_FACTORY_H

// The kernels the console can drive, by the name `tolmsh --kernel NAME` gives.

#include <memory>
#include <string>
#include <vector>

#include "board/board.h"

namespace tolmsh
{

// The names, the default first ("emulated").
std::vector<std::string> board_kernels();
// A booted board of that kernel; null with why in error when the name is unknown or the board
// cannot boot.
std::unique_ptr<Board> make_board(const std::string &kernel, std::string &error);

} // namespace tolmsh

#endif
