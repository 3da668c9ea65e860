/*
 * Reads host files for the kernel through the host's own calls, and keeps host error numbers from
 * leaving: a failure becomes a negative board errno, a zero stamp or the path unchanged.
 */
#include "host/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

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

long read_file(const char *path, std::vector<std::uint8_t> &contents)
{
    errno = 0;
    std::FILE *f = std::fopen(path, "rb");
    if (!f)
        return board_errno_of(errno);
    std::uint8_t chunk[4096];
    std::size_t n;
    // Bytes read before an error stay in contents, after whatever it already held.
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        contents.insert(contents.end(), chunk, chunk + n);
    // On Linux a directory opens for reading and fails at the first fread, so EISDIR shows up
    // here.
    const bool failed = std::ferror(f);
    // Saved first, as fclose may change errno.
    const int error = errno;
    std::fclose(f);
    return failed ? board_errno_of(error) : 0;
}

FileStamp file_stamp(const char *path)
{
    struct stat st {
    };
    if (::stat(path, &st) != 0)
        return {};
    // Widened before multiplying: 2 s and 5 ns give 2000000005.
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
