#ifndef BOARD_NUMBERS_STAT_H
#define BOARD_NUMBERS_STAT_H

// The board's file modes and device numbers: board_S_IFCHR is the board's S_IFCHR, from the
// table the kernel API is made of (linux/stat.def).

#include <cstdint>

namespace board_numbers
{

#define BOARD_FILE_MODE(name, value) inline constexpr int board_##name = value;
#include "../../../include/linux/stat.def"
#undef BOARD_FILE_MODE

// A device number as user space gives it to mknod: major in bits 8-19, minor in bits 0-7 and 20-31.
constexpr std::uint32_t make_dev(std::uint32_t major, std::uint32_t minor)
{
    return (minor & 0xff) | ((major & 0xfff) << 8) | ((minor & ~0xffu) << 12);
}

} // namespace board_numbers

#endif
