#ifndef EMU_KERNEL_RAMFS_H
#define EMU_KERNEL_RAMFS_H

// Regular files of the tree outside /proc, kept in memory as ramfs keeps them.

#include <string>

#include "fs/node.h"

namespace kernel
{

struct RegularNode : Node {
    RegularNode(std::string name, umode_t mode);
    const struct file_operations *default_fops() const override;
    loff_t size() const override { return static_cast<loff_t>(data.size()); }

    std::string data;
};

} // namespace kernel

#endif
