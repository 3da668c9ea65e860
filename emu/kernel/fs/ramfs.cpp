#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fs/ramfs.h"
#include "fs/open_file.h"
#include "fs/node_fops.h"
#include "linux/uaccess.h"

namespace kernel
{

namespace
{

// Large counts are copied a page at a time, so a huge write into unmapped memory allocates nothing.
constexpr size_t chunk = 4096;

RegularNode *regular_of(struct file *filp)
{
    return static_cast<RegularNode *>(node_of(filp));
}

ssize_t ramfs_read(struct file *filp, char __user *buf, size_t count, loff_t *ppos)
{
    const std::string &data = regular_of(filp)->data;
    size_t done = 0;
    bool faulted = false;
    char block[chunk];
    // A copy may sleep on a user fault while another process rewrites the file, which can move its
    // bytes: each piece is taken from the file as it is then, into a block of its own.
    while (done < count) {
        loff_t pos = *ppos + static_cast<loff_t>(done);
        if (pos < 0 || pos >= static_cast<loff_t>(data.size()))
            break;
        size_t n = std::min({chunk, count - done, data.size() - static_cast<size_t>(pos)});
        std::copy_n(data.data() + pos, n, block);
        size_t left = copy_to_user(buf + done, block, n);
        done += n - left;
        if (left) {
            faulted = true;
            break;
        }
    }
    if (done == 0 && faulted)
        return -EFAULT;
    *ppos += static_cast<loff_t>(done);
    return static_cast<ssize_t>(done);
}

ssize_t ramfs_write(struct file *filp, const char __user *buf, size_t count, loff_t *ppos)
{
    std::string &data = regular_of(filp)->data;
    if (filp->f_flags & O_APPEND)
        *ppos = static_cast<loff_t>(data.size());
    size_t pos = static_cast<size_t>(*ppos);
    size_t done = 0;
    char block[chunk];
    while (done < count) {
        size_t n = std::min(chunk, count - done);
        size_t got = n - copy_from_user(block, buf + done, n);
        if (got == 0)
            break;
        if (data.size() < pos + done + got)
            data.resize(pos + done + got);
        std::copy(block, block + got, data.begin() + static_cast<long>(pos + done));
        done += got;
        if (got < n)
            break;
    }
    if (done == 0 && count > 0)
        return -EFAULT;
    *ppos += static_cast<loff_t>(done);
    return static_cast<ssize_t>(done);
}

} // namespace

const struct file_operations ramfs_file_fops = {
    .llseek = default_llseek,
    .read = ramfs_read,
    .write = ramfs_write,
};

RegularNode::RegularNode(std::string node_name, umode_t mode)
    : Node(std::move(node_name), static_cast<umode_t>(S_IFREG | (mode & S_IALLUGO)), 0)
{
}

const struct file_operations *RegularNode::default_fops() const
{
    return &ramfs_file_fops;
}

} // namespace kernel
