#ifndef BOARD_NUMBERS_SIGNAL_H
#define BOARD_NUMBERS_SIGNAL_H

// The board's signal numbers: board_SIGUSR1 is the board's SIGUSR1 (16; the host's may differ),
// from the table the kernel API is made of (asm/signal.def).

namespace board_numbers
{

#define BOARD_SIGNAL(name, number)         inline constexpr int board_##name = number;
#define BOARD_SIGNAL_CONSTANT(name, value) inline constexpr int board_##name = value;
#include "../../../include/asm/signal.def"
#undef BOARD_SIGNAL
#undef BOARD_SIGNAL_CONSTANT

struct SignalEntry {
    int number;
    const char *name; // "SIGTERM"
};

// Every signal of the board, by number.
inline constexpr SignalEntry board_signals[] = {
#define BOARD_SIGNAL(name, number) {number, #name},
#define BOARD_SIGNAL_CONSTANT(name, value)
#include "../../../include/asm/signal.def"
#undef BOARD_SIGNAL
#undef BOARD_SIGNAL_CONSTANT
};

} // namespace board_numbers

#endif
