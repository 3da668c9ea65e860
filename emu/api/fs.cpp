#include <bitset>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <emu/fs.h>
#include "fs/chrdev.h"
#include "kernel/cpu.h"
#include "fs/fd_table.h"
#include "fs/open_file.h"
#include "fs/namei.h"
#include "fs/poll.h"
#include "kernel/sched.h"
#include "kernel/signal.h"
#include "kernel/syscall.h"
#include "fs/vfs.h"

namespace emu
{

namespace
{

using kernel::FileTable;

char __user *user_ptr(UserAddr addr)
{
    return reinterpret_cast<char __user *>(static_cast<std::uintptr_t>(addr));
}

// A descriptor's file for the length of a call.
class FileRef
{
  public:
    // Takes a reference that the destructor gives back; filp_ stays null when fd names no open
    // file, and then nothing is released.
    explicit FileRef(int fd) : filp_(kernel::fget(fd)) {}
    ~FileRef()
    {
        if (filp_)
            kernel::fput(filp_);
    }
    // A copy would give the same reference back twice.
    FileRef(const FileRef &) = delete;
    FileRef &operator=(const FileRef &) = delete;
    struct kernel::file *get() const { return filp_; }

  private:
    struct kernel::file *filp_;
};

// Climbs the parent links to the topmost node and compares it with the root. The root itself
// counts as in the tree; a node that has been detached ends its climb elsewhere.
bool in_tree(const kernel::Node &node)
{
    const kernel::Node *n = &node;
    while (n->parent)
        n = n->parent;
    return n == &kernel::root_node();
}

NodeInfo info_of(const kernel::Node &node)
{
    return NodeInfo{node.name, node.inode.i_mode, MAJOR(node.inode.i_rdev),
                    MINOR(node.inode.i_rdev), static_cast<std::int64_t>(node.size())};
}

// A system call on the descriptor's file, held for the length of the call; -EBADF when fd names
// none.
template <typename Body>
long with_file(int fd, Body body)
{
    // The reference outlives body, so the file survives a close of fd by another task while body
    // sleeps. It is dropped when the lambda returns, so a restarted call looks fd up again.
    return kernel::syscall([&]() -> long {
        FileRef file(fd);
        if (!file.get())
            return -EBADF;
        return body(file.get());
    });
}

// read(2) and write(2): the transfer starts at the file's position and moves it.
template <typename Transfer>
long transfer_at_pos(int fd, Transfer transfer, UserAddr buf, std::uint32_t count)
{
    // The transfer works on a local copy of the position, which is stored back whatever ret is;
    // after an error the file's position is therefore whatever the transfer left in pos.
    return with_file(fd, [&](struct kernel::file *filp) -> long {
        kernel::loff_t pos = filp->f_pos;
        long ret = transfer(filp, user_ptr(buf), count, &pos);
        filp->f_pos = pos;
        return ret;
    });
}

} // namespace

long sys_open(const char *path, int flags, unsigned int mode)
{
    return kernel::syscall([&]() -> long {
        FileTable *files = kernel::current_files();
        if (!files)
            return -EMFILE;
        // The descriptor is reserved before the file is opened, so a full table fails the call
        // before the open can have any effect, such as creating a file or calling a driver.
        int fd = files->alloc_fd(flags & O_CLOEXEC);
        if (fd < 0)
            return fd;
        struct kernel::file *filp = nullptr;
        int err = kernel::do_filp_open(path, flags, static_cast<kernel::umode_t>(mode), &filp);
        if (err) {
            // A failed open must give the reserved number back, or it would stay taken with no
            // file behind it.
            files->put_unused_fd(fd);
            return err;
        }
        files->install(fd, filp);
        return fd;
    });
}

long sys_close(int fd)
{
    return kernel::syscall([&]() -> long {
        // The table entry goes first, so the number is free even if filp_close reports an error. A
        // missing table and an unused descriptor both end in -EBADF.
        FileTable *files = kernel::current_files();
        struct kernel::file *filp = files ? files->remove(fd) : nullptr;
        if (!filp)
            return -EBADF;
        long ret = kernel::filp_close(filp, files);
        // The descriptor is gone already, so the call cannot be restarted.
        return kernel::is_restart(ret) ? -EINTR : ret;
    });
}

long sys_read(int fd, UserAddr buf, std::uint32_t count)
{
    return transfer_at_pos(fd, kernel::vfs_read, buf, count);
}

long sys_write(int fd, UserAddr buf, std::uint32_t count)
{
    return transfer_at_pos(fd, kernel::vfs_write, buf, count);
}

long sys_lseek(int fd, std::int32_t offset, int whence)
{
    return with_file(fd, [&](struct kernel::file *filp) -> long {
        if (whence < 0 || whence > 2)
            return -EINVAL;
        // Errors pass the range check below because small negative values fit in 32 bits. A
        // position of 2147483648 narrows to -2147483648, differs from res and gives -EOVERFLOW.
        kernel::loff_t res = kernel::vfs_llseek(filp, offset, whence);
        // The board's off_t is 32 bits.
        if (res != static_cast<std::int32_t>(res))
            return -EOVERFLOW;
        return static_cast<long>(res);
    });
}

long sys_poll(UserAddr fds, std::uint32_t nfds, long timeout_ms)
{
    // The deadline is taken once: a call restarted after a signal waits only for what is left.
    bool started = false;
    // Lives outside the lambda, with started, so that a second run of the body finds the value
    // from the first.
    kernel::PollTimeout timeout;
    return kernel::syscall([&]() -> long {
        if (!started) {
            started = true;
            timeout = kernel::poll_timeout_from_ms(timeout_ms);
        }
        return kernel::do_sys_poll(fds, nfds, timeout);
    });
}

long sys_ioctl(int fd, std::uint32_t cmd, std::uint32_t arg)
{
    return with_file(fd, [&](struct kernel::file *filp) -> long {
        return kernel::do_vfs_ioctl(filp, static_cast<unsigned int>(fd), cmd, arg);
    });
}

long sys_dup(int fd)
{
    return kernel::syscall([&]() -> long {
        FileTable *files = kernel::current_files();
        // On success this reference passes to the new descriptor, so there is no fput on that
        // path; only a failed alloc_fd has to drop it. Both descriptors then share one file and
        // hence one position, and the new one is not close-on-exec.
        struct kernel::file *filp = kernel::fget(fd);
        if (!filp)
            return -EBADF;
        int newfd = files->alloc_fd(false);
        if (newfd < 0) {
            kernel::fput(filp);
            return newfd;
        }
        files->install(newfd, filp);
        return newfd;
    });
}

long sys_dup2(int oldfd, int newfd)
{
    return kernel::syscall([&]() -> long { return kernel::do_dup2(oldfd, newfd); });
}

long sys_fcntl(int fd, unsigned int cmd, std::uint32_t arg)
{
    return kernel::syscall([&]() -> long { return kernel::do_fcntl(fd, cmd, arg); });
}

long sys_fstat64(int fd, UserAddr statbuf)
{
    return kernel::syscall([&]() -> long {
        return kernel::do_fstat64(
            fd, reinterpret_cast<struct kernel::stat64 __user *>(user_ptr(statbuf)));
    });
}

long sys_stat64(const char *path, UserAddr statbuf)
{
    return kernel::syscall([&]() -> long {
        return kernel::do_stat64(
            path, reinterpret_cast<struct kernel::stat64 __user *>(user_ptr(statbuf)));
    });
}

long sys_mknod(const char *path, unsigned int mode, std::uint32_t dev)
{
    return kernel::syscall(
        [&]() -> long { return kernel::do_mknod(path, static_cast<kernel::umode_t>(mode), dev); });
}

long sys_mkdir(const char *path, unsigned int mode)
{
    return kernel::syscall(
        [&]() -> long { return kernel::do_mkdir(path, static_cast<kernel::umode_t>(mode)); });
}

long sys_unlink(const char *path)
{
    return kernel::syscall([&]() -> long { return kernel::do_unlink(path); });
}

long sys_rmdir(const char *path)
{
    return kernel::syscall([&]() -> long { return kernel::do_rmdir(path); });
}

long stat_node(const char *path, NodeInfo *info)
{
    return kernel::with_cpu([&]() -> long {
        std::shared_ptr<kernel::Node> node;
        // info is written only once the lookup has succeeded, so an error leaves the caller's
        // value as it was.
        int err = kernel::path_lookup(path, &node);
        if (err)
            return err;
        *info = info_of(*node);
        return 0;
    });
}

long list_dir(const char *path, std::vector<NodeInfo> *entries)
{
    return kernel::with_cpu([&]() -> long {
        std::shared_ptr<kernel::Node> node;
        int err = kernel::path_lookup(path, &node);
        if (err)
            return err;
        if (!node->is_dir())
            return -ENOTDIR;
        // Cleared only after both checks, so a failed call keeps the caller's old entries, while
        // an empty directory yields an empty list.
        entries->clear();
        for (const auto &child : node->children)
            entries->push_back(info_of(*child));
        return 0;
    });
}

std::string char_device_name(unsigned int major, unsigned int minor)
{
    return kernel::with_cpu([&] { return kernel::chrdev_name(MKDEV(major, minor)); });
}

std::vector<OpenFileInfo> open_files(Pid pid)
{
    return kernel::with_cpu([&] {
        std::vector<OpenFileInfo> result;
        kernel::Task *task = kernel::find_task(pid);
        // An unknown pid and a task without a descriptor table both give an empty list, not an
        // error.
        if (!task || !task->files)
            return result;
        const FileTable &files = *task->files;
        for (size_t fd = 0; fd < files.fd.size(); fd++) {
            const struct kernel::file *filp = files.fd[fd];
            if (!filp)
                continue;
            const kernel::Node &node = *kernel::node_of(filp);
            // The vector index is the descriptor number, so gaps are skipped but numbering is
            // kept: files at 0 and 2 are reported as 0 and 2. A file whose node is not in the tree
            // gets an empty path.
            result.push_back({static_cast<int>(fd), in_tree(node) ? kernel::path_of(node) : "",
                              filp->f_flags, static_cast<std::int64_t>(filp->f_pos),
                              files.close_on_exec[fd]});
        }
        return result;
    });
}

} // namespace emu
