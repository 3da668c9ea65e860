#ifndef BOARD_NUMBERS_UNISTD_H
#define BOARD_NUMBERS_UNISTD_H

// The board's system call numbers: board_NR_read is the board's read (4003 on MIPS o32), from
// the table the kernel API is made of (asm/unistd.def).

namespace board_numbers
{

#define BOARD_SYSCALL(name, number) inline constexpr int board_NR_##name = number;
#include "../../../include/asm/unistd.def"
#undef BOARD_SYSCALL

} // namespace board_numbers

#endif
