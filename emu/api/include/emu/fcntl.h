#ifndef EMU_API_FCNTL_H
#define EMU_API_FCNTL_H

// The board's open flags, for host code: board_O_NONBLOCK is the board's O_NONBLOCK, from the
// table the kernel API is made of (asm/fcntl.def); fcntl's commands and the descriptor flag
// likewise (asm/fcntl_cmd.def).

namespace emu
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

} // namespace emu

#endif
