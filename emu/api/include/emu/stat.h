#ifndef EMU_API_STAT_H
#define EMU_API_STAT_H

// The board's file modes, for host code: board_S_IFCHR is the board's S_IFCHR, from the table the
// kernel API is made of (linux/stat.def).

namespace emu
{

#define BOARD_FILE_MODE(name, value) inline constexpr int board_##name = value;
#include "../../../include/linux/stat.def"
#undef BOARD_FILE_MODE

} // namespace emu

#endif
