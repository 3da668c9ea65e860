#ifndef BOARD_NUMBERS_POLL_H
#define BOARD_NUMBERS_POLL_H

// The board's poll bits and the record poll takes: board_POLLIN is the board's POLLIN, from the
// table the kernel API is made of (asm/poll.def).

#include <cstdint>

namespace board_numbers
{

#define BOARD_POLL(name, value)      inline constexpr int board_##name = value;
#define BOARD_POLL_ALIAS(name, same) inline constexpr int board_##name = board_##same;
#include "../../../include/asm/poll.def"
#undef BOARD_POLL
#undef BOARD_POLL_ALIAS

// An entry of the array poll reads and fills, in user memory, in the process's byte order.
struct PollFd {
    std::int32_t fd;
    std::int16_t events;
    std::int16_t revents;
};
static_assert(sizeof(PollFd) == 8);

} // namespace board_numbers

#endif
