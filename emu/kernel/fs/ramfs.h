#ifndef EMU_KERNEL_RAMFS_H
#define EMU_KERNEL_RAMFS_H

// Regular files of the tree outside /proc, kept in memory as ramfs keeps them: a page at a time,
// so a sparse file costs only the pages written.

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "fs/node.h"

namespace kernel
{

// The largest file of the 32-bit board (MAX_LFS_FILESIZE: a page times 2^31, less one byte).
constexpr loff_t ramfs_max_bytes = (loff_t{4096} << 31) - 1;

struct RegularNode : Node {
    RegularNode(std::string name, umode_t mode);
    const struct file_operations *default_fops() const override;
    loff_t size() const override { return size_; }

    // Copies n bytes from pos (inside the file) out; a page never written reads as zeros.
    void read_at(loff_t pos, char *out, std::size_t n) const;
    // Copies n bytes in at pos, growing the file to pos + n if it ends before.
    void write_at(loff_t pos, const char *in, std::size_t n);
    // Empties the file (O_TRUNC).
    void truncate();

  private:
    std::map<loff_t, std::unique_ptr<char[]>> pages_; // by page index
    loff_t size_ = 0;
};

} // namespace kernel

#endif
