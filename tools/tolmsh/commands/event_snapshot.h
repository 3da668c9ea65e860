#ifndef TOLMSH_EVENT_SNAPSHOT_H
#define TOLMSH_EVENT_SNAPSHOT_H

// tolm's event snapshot, the 232 bytes a read of minor 1 returns, as the console decodes it: eight
// slots of 29 bytes, each named by the event that fills it.
//   slot 6 dtmf: 01 07 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00
//   00 00

#include <cstddef>
#include <string>
#include <vector>

#include "board/board.h"

#include "tolm_ioctl.h"

namespace tolmsh
{

constexpr size_t event_snapshot_size = TOLM_EVENT_SNAPSHOT_SIZE;

// Whether the descriptor of the process is open on minor 1 of the character device "tolm".
bool reads_event_channel(Board &board, Pid pid, int fd);

// One line per slot that holds a non-zero byte, in slot order, without a newline; the first 232
// bytes of snapshot are read, and a shorter one gives no lines.
std::vector<std::string> event_snapshot_lines(const std::string &snapshot);

} // namespace tolmsh

#endif
