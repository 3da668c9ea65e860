#include <memory>
#include <vector>

#include "fs/fd_table.h"
#include "fs/open_file.h"
#include "fs/vfs.h"
#include "linux/smp_lock.h"

namespace kernel
{

namespace
{

// The status flags F_SETFL may change; the access mode and the open's own flags stay.
constexpr unsigned int setfl_mask = O_APPEND | O_NONBLOCK | FASYNC;

// A change of FASYNC goes through the file's fasync operation first, where it has one.
long setfl(int fd, struct file *filp, unsigned long arg)
{
    const auto flags = static_cast<unsigned int>(arg);
    long error = 0;
    lock_kernel();
    if (((flags ^ filp->f_flags) & FASYNC) && filp->f_op && filp->f_op->fasync) {
        error = filp->f_op->fasync(fd, filp, (flags & FASYNC) != 0);
        if (error > 0)
            error = 0;
    }
    if (error == 0)
        filp->f_flags = (flags & setfl_mask) | (filp->f_flags & ~setfl_mask);
    unlock_kernel();
    return error;
}

long dupfd(struct file *filp, unsigned long start, bool cloexec)
{
    if (start >= nr_open_default)
        return -EINVAL;
    FileTable *files = current_files();
    int fd = files->alloc_fd(cloexec, static_cast<unsigned int>(start));
    if (fd < 0)
        return fd;
    get_file(filp);
    files->install(fd, filp);
    return fd;
}

} // namespace

long do_fcntl(int fd, unsigned int cmd, unsigned long arg)
{
    struct file *filp = fget(fd);
    if (!filp)
        return -EBADF;
    FileTable *files = current_files();
    const auto fdn = static_cast<unsigned int>(fd);
    long ret;
    switch (cmd) {
    case F_DUPFD:
    case F_DUPFD_CLOEXEC:
        ret = dupfd(filp, arg, cmd == F_DUPFD_CLOEXEC);
        break;
    case F_GETFD:
        ret = files->close_on_exec[fdn] ? FD_CLOEXEC : 0;
        break;
    case F_SETFD:
        set_close_on_exec(fdn, arg & FD_CLOEXEC);
        ret = 0;
        break;
    case F_GETFL:
        ret = filp->f_flags;
        break;
    case F_SETFL:
        ret = setfl(fd, filp, arg);
        break;
    default:
        ret = -EINVAL;
        break;
    }
    fput(filp);
    return ret;
}

long do_dup2(int oldfd, int newfd)
{
    FileTable *files = current_files();
    struct file *filp = files ? files->lookup(oldfd) : nullptr;
    if (!filp)
        return -EBADF;
    if (oldfd == newfd)
        return newfd;
    if (newfd < 0 || static_cast<unsigned int>(newfd) >= nr_open_default)
        return -EBADF;
    const auto n = static_cast<unsigned int>(newfd);
    files->expand(n);
    // An open that is still making its file holds the number.
    if (files->reserved[n])
        return -EBUSY;
    get_file(filp);
    struct file *replaced = files->remove(newfd);
    files->install(newfd, filp);
    // dup2 reports no error of the close it makes.
    if (replaced)
        filp_close(replaced, files);
    return newfd;
}

} // namespace kernel
