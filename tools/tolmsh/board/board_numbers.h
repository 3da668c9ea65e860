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

<<<<<<< HEAD
// The fields of a command in the board's ioctl encoding, as _IOC_DIR, _IOC_TYPE, _IOC_NR and
// _IOC_SIZE give them.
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

// A device number as mknod takes it: major in bits 8-19, minor in bits 0-7 and 20-31.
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

// The record fstat64 and stat64 fill in user memory, its fields as numbers (board/user_records.h
// reads it in the board's byte order).
struct Stat64 {
    using u32 = std::uint32_t;
    using s32 = std::int32_t;
    using u64 = std::uint64_t;
    using s64 = std::int64_t;
#define BOARD_STAT64_FIELD(type, name) type name;
#define BOARD_STAT64_PAD(name, n)      u32 name[n];
#include "../../../emu/include/asm/stat64.def"
#undef BOARD_STAT64_FIELD
#undef BOARD_STAT64_PAD
};
static_assert(sizeof(Stat64) == 104);

// An entry of the array poll reads and fills in user memory, as numbers (board/user_records.h
// lays it out in the board's byte order).
struct PollFd {
    std::int32_t fd;
    std::int16_t events;
    std::int16_t revents;
};
static_assert(sizeof(PollFd) == 8);

=======
>>>>>>> main
} // namespace tolmsh

#endif
