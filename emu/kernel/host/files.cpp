#include "host/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <emu/errno.h>

namespace kernel::host
{

namespace
{

long board_errno_of(int host_errno)
{
    switch (host_errno) {
    case ENOENT:
        return -emu::board_ENOENT;
    case EACCES:
        return -emu::board_EACCES;
    case ENOTDIR:
        return -emu::board_ENOTDIR;
    case EISDIR:
        return -emu::board_EISDIR;
    default:
        return -emu::board_EIO;
    }
}

} // namespace

long read_file(const char *path, std::vector<std::uint8_t> &contents, std::uint64_t max_size)
{
    // A device could give bytes for ever or never (/dev/zero, /dev/console), and a FIFO without
    // a writer would block its open: the file is opened without waiting and looked at first.
    errno = 0;
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return board_errno_of(errno);
    struct stat st {
    };
    long err = 0;
    if (::fstat(fd, &st) != 0)
        err = board_errno_of(errno);
    else if (!S_ISREG(st.st_mode))
        err = -emu::board_EINVAL;
    else if (static_cast<std::uint64_t>(st.st_size) > max_size)
        err = -emu::board_ENOMEM;
    std::uint8_t chunk[4096];
    while (!err) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            err = board_errno_of(errno);
        else if (n == 0)
            break;
        else if (contents.size() + static_cast<std::size_t>(n) > max_size)
            err = -emu::board_ENOMEM; // it grew while it was read
        else
            contents.insert(contents.end(), chunk, chunk + n);
    }
    ::close(fd);
    return err;
}

FileStamp file_stamp(const char *path)
{
    struct stat st {
    };
    if (::stat(path, &st) != 0)
        return {};
    return FileStamp{static_cast<std::int64_t>(st.st_size),
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                         st.st_mtim.tv_nsec};
}

std::string real_path(const char *path)
{
    char *real = realpath(path, nullptr);
    if (!real)
        return path;
    std::string absolute = real;
    std::free(real);
    return absolute;
}

} // namespace kernel::host
