#ifndef TOLMSH_BOARD_BOARD_NUMBERS_H
#define TOLMSH_BOARD_BOARD_NUMBERS_H

// The board's numbers as the console names them: board_EAGAIN is the board's EAGAIN (the host's
// may differ), board_NR_read its read call, ioc_dir a command's direction, PollFd poll's record;
// one definition with emuapi's, from the tables the kernel API is made of (*.def). The same on
// every board: a real board's agent knows no names.

#include <board_numbers/errno.h>
#include <board_numbers/fcntl.h>
#include <board_numbers/ioctl.h>
#include <board_numbers/poll.h>
#include <board_numbers/signal.h>
#include <board_numbers/stat.h>
#include <board_numbers/unistd.h>

namespace tolmsh
{

using namespace board_numbers;

// delete_module's flags are open flags: rmmod passes both; without nonblock the call waits until
// the module is unused.
inline constexpr unsigned int module_flag_nonblock = board_O_NONBLOCK;
inline constexpr unsigned int module_flag_excl = board_O_EXCL;

} // namespace tolmsh

#endif
