/*
 * Checks a read, write or seek on an open file and passes it to the file's own operation. vfs_read
 * and vfs_write test the open mode, the operation, the user buffer and the range in turn, so the
 * first failing test decides the error. Seeks fall back to default_llseek or no_llseek, which
 * modules can also use directly.
 */
#include <memory>
#include <string>
#include <vector>

#include "fs/open_file.h"
#include "kernel/ksyms.h"
#include "fs/vfs.h"
#include "linux/kernel.h"
#include "linux/uaccess.h"

namespace kernel
{

namespace
{

// The most one read or write moves: INT_MAX rounded down to a page.
constexpr size_t max_rw_count = INT_MAX & ~(4096u - 1);

// The kernel's rw_verify_area: the count (clamped) or -EINVAL.
ssize_t rw_verify_area(loff_t pos, size_t count)
{
    if (static_cast<ssize_t>(count) < 0)
        return -EINVAL;
    if (pos < 0 || static_cast<loff_t>(pos + static_cast<loff_t>(count)) < 0)
        return -EINVAL;
    // With a 64-bit ssize_t, a count of 0x90000000 comes back as 0x7ffff000, so the caller sees a
    // short transfer, not an error.
    return static_cast<ssize_t>(count > max_rw_count ? max_rw_count : count);
}

} // namespace

ssize_t vfs_read(struct file *filp, char __user *buf, size_t count, loff_t *pos)
{
    if (!(filp->f_mode & FMODE_READ))
        return -EBADF;
    if (!filp->f_op || !filp->f_op->read)
        return -EINVAL;
    // VERIFY_WRITE because a read stores into the user's buffer; the full count is checked, before
    // any clamping.
    if (!access_ok(VERIFY_WRITE, buf, count))
        return -EFAULT;
    ssize_t ret = rw_verify_area(*pos, count);
    if (ret < 0)
        return ret;
    return filp->f_op->read(filp, buf, static_cast<size_t>(ret), pos);
}

ssize_t vfs_write(struct file *filp, const char __user *buf, size_t count, loff_t *pos)
{
    if (!(filp->f_mode & FMODE_WRITE))
        return -EBADF;
    if (!filp->f_op || !filp->f_op->write)
        return -EINVAL;
    if (!access_ok(VERIFY_READ, buf, count))
        return -EFAULT;
    ssize_t ret = rw_verify_area(*pos, count);
    if (ret < 0)
        return ret;
    return filp->f_op->write(filp, buf, static_cast<size_t>(ret), pos);
}

loff_t vfs_llseek(struct file *filp, loff_t offset, int origin)
{
    loff_t (*fn)(struct file *, loff_t, int) = no_llseek;
    // Without FMODE_LSEEK the file's own llseek is ignored and the seek fails with -ESPIPE.
    if (filp->f_mode & FMODE_LSEEK) {
        fn = default_llseek;
        if (filp->f_op && filp->f_op->llseek)
            fn = filp->f_op->llseek;
    }
    return fn(filp, offset, origin);
}

extern "C" loff_t no_llseek(struct file *, loff_t, int)
{
    return -ESPIPE;
}
KERNEL_EXPORT(no_llseek);

extern "C" loff_t default_llseek(struct file *filp, loff_t offset, int origin)
{
    switch (origin) {
    case 2:
        offset += node_of(filp)->size();
        break;
    case 1:
        offset += filp->f_pos;
        break;
    case 0:
        break;
    default:
        return -EINVAL;
    }
    // From f_pos 100, offset -30 with origin 1 gives 70, while -130 fails and leaves f_pos alone.
    // There is no upper limit: a ramfs write past the end fills the gap with zero bytes.
    if (offset < 0)
        return -EINVAL;
    filp->f_pos = offset;
    return offset;
}
KERNEL_EXPORT(default_llseek);

} // namespace kernel
