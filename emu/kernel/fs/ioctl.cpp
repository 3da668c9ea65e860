#include <memory>
#include <string>
#include <vector>

#include "fs/fd_table.h"
#include "fs/open_file.h"
#include "fs/vfs.h"
#include "linux/ioctl.h"
#include "linux/smp_lock.h"
#include "linux/uaccess.h"

namespace kernel
{

namespace
{

// The kernel's vfs_ioctl: unlocked_ioctl as it is, else the ioctl slot under the big kernel lock.
long vfs_ioctl(struct file *filp, unsigned int cmd, unsigned long arg)
{
    if (!filp->f_op)
        return -ENOTTY;
    if (filp->f_op->unlocked_ioctl) {
        long error = filp->f_op->unlocked_ioctl(filp, cmd, arg);
        return error == -ENOIOCTLCMD ? -EINVAL : error;
    }
    if (filp->f_op->ioctl) {
        lock_kernel();
        long error = filp->f_op->ioctl(filp->f_dentry->d_inode, filp, cmd, arg);
        unlock_kernel();
        return error;
    }
    return -ENOTTY;
}

long ioctl_fionbio(struct file *filp, int __user *argp)
{
    int on;
    if (get_user(on, argp))
        return -EFAULT;
    if (on)
        filp->f_flags |= O_NONBLOCK;
    else
        filp->f_flags &= ~static_cast<unsigned int>(O_NONBLOCK);
    return 0;
}

// FASYNC changes only through the file's fasync operation, which sets or clears the flag itself
// (fasync_helper does); without one the change is refused.
long ioctl_fioasync(unsigned int fd, struct file *filp, int __user *argp)
{
    int on;
    if (get_user(on, argp))
        return -EFAULT;
    unsigned int flag = on ? FASYNC : 0;
    if (!((flag ^ filp->f_flags) & FASYNC))
        return 0;
    if (!filp->f_op || !filp->f_op->fasync)
        return -ENOTTY;
    int error = filp->f_op->fasync(static_cast<int>(fd), filp, on);
    return error < 0 ? error : 0;
}

// Regular files answer FIONREAD themselves: the bytes from the file position to the end.
long file_ioctl(struct file *filp, unsigned int cmd, unsigned long arg)
{
    if (cmd == FIONREAD) {
        int left = static_cast<int>(node_of(filp)->size() - filp->f_pos);
        return put_user(left, reinterpret_cast<int __user *>(arg));
    }
    return vfs_ioctl(filp, cmd, arg);
}

} // namespace

long do_vfs_ioctl(struct file *filp, unsigned int fd, unsigned int cmd, unsigned long arg)
{
    auto *argp = reinterpret_cast<int __user *>(arg);
    const umode_t mode = filp->f_dentry->d_inode->i_mode;
    long error = 0;
    switch (cmd) {
    case FIOCLEX:
        set_close_on_exec(fd, true);
        break;
    case FIONCLEX:
        set_close_on_exec(fd, false);
        break;
    case FIONBIO:
        lock_kernel();
        error = ioctl_fionbio(filp, argp);
        unlock_kernel();
        break;
    case FIOASYNC:
        lock_kernel();
        error = ioctl_fioasync(fd, filp, argp);
        unlock_kernel();
        break;
    case FIOQSIZE:
        if (S_ISDIR(mode) || S_ISREG(mode) || S_ISLNK(mode)) {
            // Bytes in use: the tree keeps no blocks, so this is 0 as on ramfs and proc.
            loff_t res = 0;
            error =
                copy_to_user(reinterpret_cast<void __user *>(arg), &res, sizeof(res)) ? -EFAULT : 0;
        } else {
            error = -ENOTTY;
        }
        break;
    // Neither ramfs nor proc can freeze, and neither is on a block device to thaw; no inode of
    // theirs maps its extents.
    case FIFREEZE:
        error = -EOPNOTSUPP;
        break;
    case FITHAW:
        error = -EINVAL;
        break;
    case FS_IOC_FIEMAP:
        error = -EOPNOTSUPP;
        break;
    case FIGETBSZ:
        error = put_user(block_size(*node_of(filp)), argp);
        break;
    default:
        error = S_ISREG(mode) ? file_ioctl(filp, cmd, arg) : vfs_ioctl(filp, cmd, arg);
        break;
    }
    return error;
}

} // namespace kernel
