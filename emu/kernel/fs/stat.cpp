#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "fs/fd_table.h"
#include "fs/namei.h"
#include "fs/open_file.h"
#include "fs/vfs.h"
#include "linux/kdev_t.h"
#include "linux/uaccess.h"

namespace kernel
{

static_assert(sizeof(struct stat64) == 104 && offsetof(struct stat64, ino) == 16 &&
              offsetof(struct stat64, size) == 56 && offsetof(struct stat64, blocks) == 96);

namespace
{

// The anonymous devices of the board's two file systems: the root's (rootfs, the first) and
// proc's.
constexpr u32 rootfs_dev = 1;
constexpr u32 proc_dev = 3;

// A device number as user space sees it: major in bits 8-19, minor in bits 0-7 and 20-31.
u32 new_encode_dev(dev_t dev)
{
    const u32 major = MAJOR(dev), minor = MINOR(dev);
    return (minor & 0xff) | (major << 8) | ((minor & ~0xffu) << 12);
}

u32 link_count(const Node &node)
{
    if (!node.is_dir())
        return 1;
    u32 n = 2;
    for (const auto &child : node.children)
        n += child->is_dir();
    return n;
}

// The nodes keep no times and no owners: every file is root's, from the epoch (the board has no
// battery clock), and the tree keeps no blocks.
long copy_stat(Node &node, struct stat64 __user *statbuf)
{
    struct stat64 st {
    };
    // MIPS o32's record has 32 bits for a device number, so the major must fit in 12.
    if (MAJOR(node.inode.i_rdev) >= 0x1000)
        return -EOVERFLOW;
    st.dev = node.as_proc() ? proc_dev : rootfs_dev;
    st.ino = node.inode.i_ino;
    st.mode = node.inode.i_mode;
    st.nlink = link_count(node);
    st.rdev = new_encode_dev(node.inode.i_rdev);
    st.size = node.size();
    st.blksize = static_cast<u32>(block_size(node));
    return copy_to_user(statbuf, &st, sizeof st) ? -EFAULT : 0;
}

} // namespace

long do_fstat64(int fd, struct stat64 __user *statbuf)
{
    struct file *filp = fget(fd);
    if (!filp)
        return -EBADF;
    long err = copy_stat(*node_of(filp), statbuf);
    fput(filp);
    return err;
}

long do_stat64(const char *path, struct stat64 __user *statbuf)
{
    std::shared_ptr<Node> node;
    int err = path_lookup(path, &node);
    if (err)
        return err;
    return copy_stat(*node, statbuf);
}

} // namespace kernel
