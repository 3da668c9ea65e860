#include "board/emulated_syscalls.h"

#include <cstdint>
#include <string>

#include "board/board_numbers.h"

#include <emu/fs.h>
#include <emu/memory.h>
#include <emu/modules.h>
#include <emu/process.h>

namespace tolmsh
{

namespace
{

// The longest path the kernel takes, its terminating NUL included; longer ones are refused.
constexpr std::size_t path_max = 4096;
// A module's parameters and name may be longer than a path; this bounds a string without its NUL.
constexpr std::size_t string_max = 1 << 16;

// A NUL-terminated string of the process's user memory, read page by page as the kernel copies
// it: 0, -EFAULT when a byte before its end cannot be read, -ENAMETOOLONG when no NUL comes
// within max bytes.
long user_string(UserAddr addr, std::size_t max, std::string &out)
{
    out.clear();
    const emu::Pid pid = emu::self();
    while (out.size() < max) {
        char page[page_size];
        std::size_t n = page_size - addr % page_size;
        if (n > max - out.size())
            n = max - out.size();
        if (emu::peek(pid, addr, page, n) != static_cast<long>(n))
            return -board_EFAULT;
        for (std::size_t i = 0; i < n; i++) {
            if (page[i] == '\0')
                return 0;
            out += page[i];
        }
        addr += static_cast<UserAddr>(n);
    }
    return -board_ENAMETOOLONG;
}

int as_int(std::uint32_t word)
{
    return static_cast<int>(static_cast<std::int32_t>(word));
}

// A call whose first argument is a path.
template <typename Call>
long on_path(const Syscall &c, Call call)
{
    std::string path;
    if (long err = user_string(c.args[0], path_max, path); err < 0)
        return err;
    return call(path.c_str());
}

} // namespace

long emulated_syscall(const Syscall &c)
{
    const std::uint32_t *a = c.args;
    switch (c.number) {
    case board_NR_exit:
        emu::sys_exit(as_int(a[0]));
    case board_NR_read:
        return emu::sys_read(as_int(a[0]), a[1], a[2]);
    case board_NR_write:
        return emu::sys_write(as_int(a[0]), a[1], a[2]);
    case board_NR_open:
        return on_path(c,
                       [&](const char *path) { return emu::sys_open(path, as_int(a[1]), a[2]); });
    case board_NR_close:
        return emu::sys_close(as_int(a[0]));
    case board_NR_unlink:
        return on_path(c, [](const char *path) { return emu::sys_unlink(path); });
    case board_NR_mknod:
        return on_path(c, [&](const char *path) { return emu::sys_mknod(path, a[1], a[2]); });
    case board_NR_lseek:
        return emu::sys_lseek(as_int(a[0]), static_cast<std::int32_t>(a[1]), as_int(a[2]));
    case board_NR_mkdir:
        return on_path(c, [&](const char *path) { return emu::sys_mkdir(path, a[1]); });
    case board_NR_rmdir:
        return on_path(c, [](const char *path) { return emu::sys_rmdir(path); });
    case board_NR_dup:
        return emu::sys_dup(as_int(a[0]));
    case board_NR_ioctl:
        return emu::sys_ioctl(as_int(a[0]), a[1], a[2]);
    case board_NR_poll:
        return emu::sys_poll(a[0], a[1], as_int(a[2]));
    case board_NR_dup2:
        return emu::sys_dup2(as_int(a[0]), as_int(a[1]));
    case board_NR_fcntl64:
        return emu::sys_fcntl(as_int(a[0]), a[1], a[2]);
    case board_NR_fstat64:
        return emu::sys_fstat64(as_int(a[0]), a[1]);
    case board_NR_stat64:
        return on_path(c, [&](const char *path) { return emu::sys_stat64(path, a[1]); });
    case board_NR_init_module: {
        std::string path, params;
        if (long err = user_string(a[0], path_max, path); err < 0)
            return err;
        if (long err = user_string(a[1], string_max, params); err < 0)
            return err == -board_ENAMETOOLONG ? -board_E2BIG : err;
        return emu::sys_init_module(path.c_str(), params.c_str());
    }
    case board_NR_delete_module: {
        std::string name;
        if (long err = user_string(a[0], string_max, name); err < 0)
            return err == -board_ENAMETOOLONG ? -board_ENOENT : err;
        return emu::sys_delete_module(name.c_str(), a[1]);
    }
    }
    return -board_ENOSYS;
}

} // namespace tolmsh
