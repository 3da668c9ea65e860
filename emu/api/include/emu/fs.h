#ifndef EMU_API_FS_H
#define EMU_API_FS_H

// The file system calls of the board's processes, and what the console may show of the file tree.
// Each call runs in the calling process under the signal rules of system calls (emu/process.h);
// results are the kernel's: a descriptor, a count or 0, or a negative board errno. Flags and modes
// are the board's values (asm/fcntl.h, linux/stat.h); buffers are user addresses of the calling
// process (emu/memory.h); paths are plain strings.

#include <cstdint>
#include <string>
#include <vector>

#include <board_numbers/poll.h>
#include <board_numbers/stat.h>
#include <emu/memory.h>
#include <emu/process.h>

namespace emu
{

// An entry of the array sys_poll reads and fills, and a device number as mknod takes it.
using board_numbers::dev_major;
using board_numbers::dev_minor;
using board_numbers::make_dev;
using board_numbers::PollFd;

long sys_open(const char *path, int flags, unsigned int mode = 0666);
long sys_close(int fd);
long sys_read(int fd, UserAddr buf, std::uint32_t count);
long sys_write(int fd, UserAddr buf, std::uint32_t count);
// whence: 0 from the start, 1 from the position, 2 from the end. The result is the new position.
long sys_lseek(int fd, std::int32_t offset, int whence);
// timeout_ms: negative waits without limit, 0 does not wait. The time is the board's virtual time.
long sys_poll(UserAddr fds, std::uint32_t nfds, long timeout_ms);
long sys_ioctl(int fd, std::uint32_t cmd, std::uint32_t arg);
long sys_dup(int fd);
// newfd refers to oldfd's file (what it referred to is closed); the result is newfd.
long sys_dup2(int oldfd, int newfd);
// F_DUPFD, F_DUPFD_CLOEXEC, F_GETFD, F_SETFD, F_GETFL, F_SETFL (emu/fcntl.h); -EINVAL otherwise.
long sys_fcntl(int fd, unsigned int cmd, std::uint32_t arg);
// Fill the board's struct stat64 (emu::Stat64, emu/stat.h) at statbuf.
long sys_fstat64(int fd, UserAddr statbuf);
long sys_stat64(const char *path, UserAddr statbuf);
long sys_mknod(const char *path, unsigned int mode, std::uint32_t dev);
long sys_mkdir(const char *path, unsigned int mode);
long sys_unlink(const char *path);
long sys_rmdir(const char *path);

// What ls shows of a node.
struct NodeInfo {
    std::string name;
    unsigned int mode;  // type and permission bits
    unsigned int major; // of a device node's number
    unsigned int minor;
    std::int64_t size;
};

// The node at path: 0, or -ENOENT, -ENOTDIR, -ENAMETOOLONG.
long stat_node(const char *path, NodeInfo *info);
// The entries of the directory at path, newest first: 0, or the errors of stat_node, -ENOTDIR.
long list_dir(const char *path, std::vector<NodeInfo> *entries);

// The name of the character device registration that covers the device number, as
// /proc/devices lists it ("tolm"); "" when no driver registered it.
std::string char_device_name(unsigned int major, unsigned int minor);

struct OpenFileInfo {
    int fd;
    std::string path; // the path of its node in the tree, "" once the node is gone from it
    unsigned int flags;
    std::int64_t pos;
    bool close_on_exec;
};
// The open descriptors of a process, in order; empty for a process that does not exist.
std::vector<OpenFileInfo> open_files(Pid pid);

} // namespace emu

#endif
