#ifndef BOARD_NUMBERS_IOCTL_H
#define BOARD_NUMBERS_IOCTL_H

// The board's ioctl encoding and the commands its VFS serves itself: board_FIONBIO is the board's
// FIONBIO, board__IOC_READ its _IOC_READ, from the table the kernel API is made of
// (asm/ioctl.def).

#include <cstdint>

namespace board_numbers
{

#define BOARD_IOC(name, value)   inline constexpr int board_##name = value;
#define BOARD_IOCTL(name, value) inline constexpr std::uint32_t board_##name = value;
#include "../../../include/asm/ioctl.def"
#undef BOARD_IOC
#undef BOARD_IOCTL

// The fields of a command in the board's encoding, as _IOC_DIR, _IOC_TYPE, _IOC_NR and _IOC_SIZE
// give them.
constexpr std::uint32_t ioc_field(std::uint32_t cmd, int shift, int bits)
{
    return (cmd >> shift) & ((1u << bits) - 1);
}
constexpr std::uint32_t ioc_dir(std::uint32_t cmd)
{
    return ioc_field(cmd, board__IOC_DIRSHIFT, board__IOC_DIRBITS);
}
constexpr std::uint32_t ioc_type(std::uint32_t cmd)
{
    return ioc_field(cmd, board__IOC_TYPESHIFT, board__IOC_TYPEBITS);
}
constexpr std::uint32_t ioc_nr(std::uint32_t cmd)
{
    return ioc_field(cmd, board__IOC_NRSHIFT, board__IOC_NRBITS);
}
constexpr std::uint32_t ioc_size(std::uint32_t cmd)
{
    return ioc_field(cmd, board__IOC_SIZESHIFT, board__IOC_SIZEBITS);
}

} // namespace board_numbers

#endif
