#ifndef EMU_API_IOCTL_H
#define EMU_API_IOCTL_H

// The board's ioctl encoding and the commands its VFS serves itself, for host code: emu::board_X
// is board_numbers::board_X, the one definition the console names them by too.

#include <board_numbers/ioctl.h>

namespace emu
{
using namespace board_numbers;
} // namespace emu

#endif
