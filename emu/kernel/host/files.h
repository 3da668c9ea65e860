#ifndef EMU_KERNEL_HOST_FILES_H
#define EMU_KERNEL_HOST_FILES_H

// Files of the host that the kernel reads: the module files.

#include <cstdint>
#include <string>
#include <vector>

namespace kernel::host
{

// Appends the whole file to contents: 0, or a negative board errno (-ENOENT, -EACCES, -ENOTDIR,
// -EISDIR; -EIO for any other failure).
long read_file(const char *path, std::vector<std::uint8_t> &contents);
// What tells one version of a file from the next: its size and modification time; zeros when the
// path names no file.
struct FileStamp {
    std::int64_t size = 0;
    std::int64_t mtime_ns = 0;
    bool operator==(const FileStamp &) const = default;
};
FileStamp file_stamp(const char *path);
// The file's absolute name with every symbolic link resolved, or the path as given when it names
// no file.
std::string real_path(const char *path);

} // namespace kernel::host

#endif
