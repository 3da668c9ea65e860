#ifndef BOARD_NUMBERS_FCNTL_H
#define BOARD_NUMBERS_FCNTL_H

// The board's open flags: board_O_NONBLOCK is the board's O_NONBLOCK, from the table the kernel
// API is made of (asm/fcntl.def).

namespace board_numbers
{

#define BOARD_OPEN_FLAG(name, value)      inline constexpr int board_##name = value;
#define BOARD_OPEN_FLAG_ALIAS(name, same) inline constexpr int board_##name = board_##same;
#include "../../../include/asm/fcntl.def"
#undef BOARD_OPEN_FLAG
#undef BOARD_OPEN_FLAG_ALIAS

} // namespace board_numbers

#endif
