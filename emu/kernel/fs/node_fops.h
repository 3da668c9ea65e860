#ifndef EMU_KERNEL_NODE_FOPS_H
#define EMU_KERNEL_NODE_FOPS_H

// The tables a node gives a fresh open file, by its kind.

#include "linux/fs.h"

namespace kernel
{

// Directories: open for reading only; read gives -EISDIR.
extern const struct file_operations dir_fops;
// Device nodes: open finds the registered table of the node's number and installs it.
extern const struct file_operations def_chr_fops;
// Block, FIFO and socket nodes: the kernel has no block drivers, pipes or sockets, so open gives
// -ENXIO.
extern const struct file_operations no_device_fops;
// Regular files of the tree outside /proc: contents kept in memory.
extern const struct file_operations ramfs_file_fops;
// Proc entries made by create_proc_entry (read_proc and write_proc) and kernel texts.
extern const struct file_operations proc_file_fops;

} // namespace kernel

#endif
