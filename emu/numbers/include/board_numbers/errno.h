#ifndef BOARD_NUMBERS_ERRNO_H
#define BOARD_NUMBERS_ERRNO_H

// The board's error numbers: board_EAGAIN is the board's EAGAIN (the host's own EAGAIN may
// differ), from the table the kernel API is made of (asm/errno.def).

namespace board_numbers
{

#define BOARD_ERRNO(name, number, text) inline constexpr int board_##name = number;
#define BOARD_ERRNO_ALIAS(name, same)   inline constexpr int board_##name = board_##same;
#include "../../../include/asm/errno.def"
#undef BOARD_ERRNO
#undef BOARD_ERRNO_ALIAS

struct ErrnoEntry {
    int number;
    const char *name; // "EAGAIN"
    const char *text; // "Resource temporarily unavailable"
};

// Every error number of the board in the table's order; aliases (EWOULDBLOCK) are not entries.
inline constexpr ErrnoEntry board_errnos[] = {
#define BOARD_ERRNO(name, number, text) {number, #name, text},
#define BOARD_ERRNO_ALIAS(name, same)
#include "../../../include/asm/errno.def"
#undef BOARD_ERRNO
#undef BOARD_ERRNO_ALIAS
};

} // namespace board_numbers

#endif
