#ifndef EMU_API_STAT_H
#define EMU_API_STAT_H

// The board's file modes, for host code: board_S_IFCHR is the board's S_IFCHR, from the table the
// kernel API is made of (linux/stat.def); and the record fstat64 and stat64 fill (asm/stat64.def).

#include <cstddef>
#include <cstdint>

namespace emu
{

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

#define BOARD_FILE_MODE(name, value) inline constexpr int board_##name = value;
#include "../../../include/linux/stat.def"
#undef BOARD_FILE_MODE

} // namespace emu

#endif
