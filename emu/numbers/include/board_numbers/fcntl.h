#ifndef BOARD_NUMBERS_FCNTL_H
#define BOARD_NUMBERS_FCNTL_H

// The board's open flags: board_O_NONBLOCK is the board's O_NONBLOCK, from the table the kernel
// API is made of (asm/fcntl.def); fcntl's commands and the descriptor flag likewise
// (asm/fcntl_cmd.def).

namespace board_numbers
{

#define BOARD_OPEN_FLAG(name, value)      inline constexpr int board_##name = value;
#define BOARD_OPEN_FLAG_ALIAS(name, same) inline constexpr int board_##name = board_##same;
#include "../../../include/asm/fcntl.def"
#undef BOARD_OPEN_FLAG
#undef BOARD_OPEN_FLAG_ALIAS

#define BOARD_FCNTL(name, value)   inline constexpr int board_##name = value;
#define BOARD_FD_FLAG(name, value) inline constexpr int board_##name = value;
#include "../../../include/asm/fcntl_cmd.def"
#undef BOARD_FCNTL
#undef BOARD_FD_FLAG

struct FcntlEntry {
    int number;
    const char *name; // "F_GETFL"
};

// fcntl's commands that the board's kernel serves.
inline constexpr FcntlEntry board_fcntl_commands[] = {
#define BOARD_FCNTL(name, value) {value, #name},
#define BOARD_FD_FLAG(name, value)
#include "../../../include/asm/fcntl_cmd.def"
#undef BOARD_FCNTL
#undef BOARD_FD_FLAG
};

} // namespace board_numbers

#endif
