#ifndef EMU_API_POLL_H
#define EMU_API_POLL_H

// The board's poll bits, for host code: board_POLLIN is the board's POLLIN, from the table the
// kernel API is made of (asm/poll.def).

namespace emu
{

#define BOARD_POLL(name, value)      inline constexpr int board_##name = value;
#define BOARD_POLL_ALIAS(name, same) inline constexpr int board_##name = board_##same;
#include "../../../include/asm/poll.def"
#undef BOARD_POLL
#undef BOARD_POLL_ALIAS

} // namespace emu

#endif
