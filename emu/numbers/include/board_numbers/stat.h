#ifndef BOARD_NUMBERS_STAT_H
#define BOARD_NUMBERS_STAT_H

// The board's file modes, device numbers and the record fstat64 and stat64 fill: board_S_IFCHR
// is the board's S_IFCHR, from the tables the kernel API is made of (linux/stat.def,
// asm/stat64.def).

#include <cstddef>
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

// The major and minor of a device number in that encoding.
constexpr std::uint32_t dev_major(std::uint32_t dev)
{
    return (dev >> 8) & 0xfff;
}
constexpr std::uint32_t dev_minor(std::uint32_t dev)
{
    return (dev & 0xff) | ((dev >> 12) & ~0xffu);
}

// The record fstat64 and stat64 fill, in user memory, in the process's byte order.
struct Stat64 {
    using u32 = std::uint32_t;
    using s32 = std::int32_t;
    using u64 = std::uint64_t;
    using s64 = std::int64_t;
#define BOARD_STAT64_FIELD(type, name) type name;
#define BOARD_STAT64_PAD(name, n)      u32 name[n];
#include "../../../include/asm/stat64.def"
#undef BOARD_STAT64_FIELD
#undef BOARD_STAT64_PAD
};
static_assert(sizeof(Stat64) == 104 && offsetof(Stat64, ino) == 16 &&
              offsetof(Stat64, size) == 56 && offsetof(Stat64, blocks) == 96);

} // namespace board_numbers

#endif
