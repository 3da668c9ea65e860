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
constexpr loff_t page_bytes = 4096;
// Where a write of a file opened without O_LARGEFILE stops (MAX_NON_LFS).
constexpr loff_t max_non_lfs = (loff_t{1} << 31) - 1;

RegularNode *regular_of(struct file *filp)
{
    return static_cast<RegularNode *>(node_of(filp));
}

ssize_t ramfs_read(struct file *filp, char __user *buf, size_t count, loff_t *ppos)
{
    const RegularNode &node = *regular_of(filp);
    size_t done = 0;
    bool faulted = false;
    char block[chunk];
    // A copy may sleep on a user fault while another process rewrites the file, which can move its
    // bytes: each piece is taken from the file as it is then, into a block of its own.
    while (done < count) {
        loff_t pos = *ppos + static_cast<loff_t>(done);
        if (pos < 0 || pos >= node.size())
            break;
        size_t n = static_cast<size_t>(std::min<loff_t>(
            static_cast<loff_t>(std::min(chunk, count - done)), node.size() - pos));
        node.read_at(pos, block, n);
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

// The kernel's generic_write_checks: without O_LARGEFILE a write stops at 2^31 - 1 bytes, and no
// file grows past the largest the board has. The count that may be written, or -EFBIG.
ssize_t write_limit(const struct file *filp, loff_t pos, size_t count)
{
    if (!(filp->f_flags & O_LARGEFILE) && pos + static_cast<loff_t>(count) > max_non_lfs) {
        if (pos >= max_non_lfs)
            return -EFBIG;
        count = static_cast<size_t>(max_non_lfs - pos);
    }
    if (pos >= ramfs_max_bytes) {
        if (count || pos > ramfs_max_bytes)
            return -EFBIG;
    }
    if (pos + static_cast<loff_t>(count) > ramfs_max_bytes)
        count = static_cast<size_t>(ramfs_max_bytes - pos);
    return static_cast<ssize_t>(count);
}

ssize_t ramfs_write(struct file *filp, const char __user *buf, size_t count, loff_t *ppos)
{
    RegularNode &node = *regular_of(filp);
    if (filp->f_flags & O_APPEND)
        *ppos = node.size();
    const loff_t pos = *ppos;
    const ssize_t allowed = write_limit(filp, pos, count);
    if (allowed < 0)
        return allowed;
    count = static_cast<size_t>(allowed);
    size_t done = 0;
    char block[chunk];
    while (done < count) {
        size_t n = std::min(chunk, count - done);
        size_t got = n - copy_from_user(block, buf + done, n);
        if (got == 0)
            break;
        node.write_at(pos + static_cast<loff_t>(done), block, got);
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

void RegularNode::read_at(loff_t pos, char *out, std::size_t n) const
{
    while (n > 0) {
        const loff_t offset = pos % page_bytes;
        const std::size_t piece = std::min(n, static_cast<std::size_t>(page_bytes - offset));
        auto it = pages_.find(pos / page_bytes);
        if (it == pages_.end())
            std::fill_n(out, piece, '\0');
        else
            std::copy_n(it->second.get() + offset, piece, out);
        pos += static_cast<loff_t>(piece);
        out += piece;
        n -= piece;
    }
}

void RegularNode::write_at(loff_t pos, const char *in, std::size_t n)
{
    size_ = std::max(size_, pos + static_cast<loff_t>(n));
    while (n > 0) {
        const loff_t offset = pos % page_bytes;
        const std::size_t piece = std::min(n, static_cast<std::size_t>(page_bytes - offset));
        // Zeros over a hole leave the hole: it reads as zeros already.
        auto it = pages_.find(pos / page_bytes);
        if (it != pages_.end()) {
            std::copy_n(in, piece, it->second.get() + offset);
        } else if (std::any_of(in, in + piece, [](char c) { return c != 0; })) {
            auto page = std::make_unique<char[]>(page_bytes); // zeroed
            std::copy_n(in, piece, page.get() + offset);
            pages_.emplace(pos / page_bytes, std::move(page));
        }
        pos += static_cast<loff_t>(piece);
        in += piece;
        n -= piece;
    }
}

void RegularNode::truncate()
{
    pages_.clear();
    size_ = 0;
}

} // namespace kernel
