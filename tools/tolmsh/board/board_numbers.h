#ifndef TOLMSH_BOARD_BOARD_NUMBERS_H
#define TOLMSH_BOARD_BOARD_NUMBERS_H

// The board's numbers as the console names them: board_EAGAIN is the board's EAGAIN (the host's
// may differ), board_NR_read its read call, from the tables the kernel API is made of (*.def).
// The same on every board: a real board's agent knows no names.

#include <cstdint>

namespace tolmsh
{

#define BOARD_ERRNO(name, number, text) inline constexpr int board_##name = number;
#define BOARD_ERRNO_ALIAS(name, same)   inline constexpr int board_##name = board_##same;
#include "../../../emu/include/asm/errno.def"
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
#include "../../../emu/include/asm/errno.def"
#undef BOARD_ERRNO
#undef BOARD_ERRNO_ALIAS
};

#define BOARD_SIGNAL(name, number)         inline constexpr int board_##name = number;
#define BOARD_SIGNAL_CONSTANT(name, value) inline constexpr int board_##name = value;
#include "../../../emu/include/asm/signal.def"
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
#include "../../../emu/include/asm/signal.def"
#undef BOARD_SIGNAL
#undef BOARD_SIGNAL_CONSTANT
};

#define BOARD_OPEN_FLAG(name, value)      inline constexpr int board_##name = value;
#define BOARD_OPEN_FLAG_ALIAS(name, same) inline constexpr int board_##name = board_##same;
#include "../../../emu/include/asm/fcntl.def"
#undef BOARD_OPEN_FLAG
#undef BOARD_OPEN_FLAG_ALIAS

#define BOARD_FCNTL(name, value)   inline constexpr int board_##name = value;
#define BOARD_FD_FLAG(name, value) inline constexpr int board_##name = value;
#include "../../../emu/include/asm/fcntl_cmd.def"
#undef BOARD_FCNTL
#undef BOARD_FD_FLAG

struct FcntlEntry {
    int number;
    const char *name; // "F_GETFL"
};

// fcntl's commands that the board's kernel serves.
inline constexpr FcntlEntry board_fcntl_commands[] = {
#define BOARD_FCNTL(name, value) {value, #name},
#define BOARD_FD_FLAG(name, value)
#include "../../../emu/include/asm/fcntl_cmd.def"
#undef BOARD_FCNTL
#undef BOARD_FD_FLAG
};

#define BOARD_POLL(name, value)      inline constexpr int board_##name = value;
#define BOARD_POLL_ALIAS(name, same) inline constexpr int board_##name = board_##same;
#include "../../../emu/include/asm/poll.def"
#undef BOARD_POLL
#undef BOARD_POLL_ALIAS

#define BOARD_FILE_MODE(name, value) inline constexpr int board_##name = value;
#include "../../../emu/include/linux/stat.def"
#undef BOARD_FILE_MODE

#define BOARD_IOC(name, value)   inline constexpr int board_##name = value;
#define BOARD_IOCTL(name, value) inline constexpr std::uint32_t board_##name = value;
#include "../../../emu/include/asm/ioctl.def"
#undef BOARD_IOC
#undef BOARD_IOCTL

#define BOARD_SYSCALL(name, number) inline constexpr int board_NR_##name = number;
#include "../../../emu/include/asm/unistd.def"
#undef BOARD_SYSCALL

// delete_module's flags are open flags: rmmod passes both; without nonblock the call waits until
// the module is unused.
inline constexpr unsigned int module_flag_nonblock = board_O_NONBLOCK;
inline constexpr unsigned int module_flag_excl = board_O_EXCL;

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

// The record fstat64 and stat64 fill, in user memory, in the process's byte order.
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

// An entry of the array poll reads and fills, in user memory, in the process's byte order.
struct PollFd {
    std::int32_t fd;
    std::int16_t events;
    std::int16_t revents;
};
static_assert(sizeof(PollFd) == 8);

} // namespace tolmsh

#endif
