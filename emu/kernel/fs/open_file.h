#ifndef EMU_KERNEL_OPEN_FILE_H
#define EMU_KERNEL_OPEN_FILE_H

// Open files: struct file and the kernel's record around it, from open to the last reference.

#include <memory>

#include "fs/node.h"
#include "linux/fs.h"

namespace kernel
{

struct OpenFile {
    struct file f {
    };
    std::shared_ptr<Node> node;
    // The module reference that opening the device took (besides the table's own, fops_get);
    // null when the open took none.
    struct module *device_owner = nullptr;
};

inline OpenFile *open_file_of(const struct file *filp)
{
    return static_cast<OpenFile *>(filp->emu);
}

inline Node *node_of(const struct file *filp)
{
    return open_file_of(filp)->node.get();
}

// f_mode of an open with these flags: access mode 0 reads, 1 writes, 2 both; 3 (ioctl only)
// neither.
fmode_t open_fmode(int flags);

// Opens the node as the kernel's dentry_open does: a new file with the node's table, whose open
// runs last; on its failure the file is discarded without a release. *result holds one reference.
int dentry_open(std::shared_ptr<Node> node, int flags, struct file **result);

// Another reference to an open file (dup, fork, a poll in progress).
void get_file(struct file *filp);
// Drops a reference; the last one runs release, drops the module references and frees the file.
void fput(struct file *filp);
// What closing a descriptor does: flush (id names the closing file table), then fput; the result
// is flush's.
int filp_close(struct file *filp, fl_owner_t id);

// Marks the module reference a device open took, so the last fput gives it back.
void file_hold_device(struct file *filp, struct module *owner);

} // namespace kernel

#endif
