/*
 * Runs an open file's life by its reference count: dentry_open starts it at one, get_file adds,
 * and the fput that reaches zero tears it down. filp_close calls flush at each close of a
 * descriptor, while release waits for the last reference.
 */
#include <memory>
#include <string>
#include <vector>

#include "fs/open_file.h"
#include "linux/kernel.h"

namespace kernel
{

fmode_t open_fmode(int flags)
{
    // Adding one turns the access mode into read (1) and write (2) bits: 0 gives 1, 1 gives 2, 2
    // gives 3, and 3 gives 4, which the mask cuts to 0.
    return static_cast<fmode_t>((flags + 1) & O_ACCMODE) | FMODE_LSEEK | FMODE_PREAD | FMODE_PWRITE;
}

int dentry_open(std::shared_ptr<Node> node, int flags, struct file **result)
{
    auto *record = new OpenFile;
    struct file *filp = &record->f;
    filp->emu = record;
    record->node = std::move(node);
    filp->f_path.dentry = &record->node->dentry;
    atomic_set(&filp->f_count, 1);
    filp->f_flags = static_cast<unsigned int>(flags);
    filp->f_mode = open_fmode(flags);
    const struct file_operations *fops = record->node->default_fops();
    filp->f_op = fops_get(fops);

    int error = 0;
    if (filp->f_op && filp->f_op->open)
        error = filp->f_op->open(filp->f_dentry->d_inode, filp);
    if (error) {
        // The table the open left on the file is the one given back; no release runs.
        fops_put(filp->f_op);
        delete record;
        return error;
    }
    // These flags matter only while opening; the file's open operation has already seen them.
    filp->f_flags &= ~static_cast<unsigned int>(O_CREAT | O_EXCL | O_NOCTTY | O_TRUNC);
    *result = filp;
    return 0;
}

void get_file(struct file *filp)
{
    atomic_inc(&filp->f_count);
}

void fput(struct file *filp)
{
    if (!atomic_dec_and_test(&filp->f_count))
        return;
    OpenFile *record = open_file_of(filp);
    if ((filp->f_flags & FASYNC) && filp->f_op && filp->f_op->fasync)
        filp->f_op->fasync(-1, filp, 0);
    if (filp->f_op && filp->f_op->release)
        filp->f_op->release(filp->f_dentry->d_inode, filp);
    // Module references go after release, which may be that module's code, and the record goes
    // last because filp lies inside it.
    module_put(record->device_owner);
    fops_put(filp->f_op);
    delete record;
}

int filp_close(struct file *filp, fl_owner_t id)
{
    if (!atomic_read(&filp->f_count)) {
        printk(KERN_ERR "VFS: Close: file count is 0\n");
        return 0;
    }
    int retval = 0;
    if (filp->f_op && filp->f_op->flush)
        retval = filp->f_op->flush(filp, id);
    fput(filp);
    return retval;
}

void file_hold_device(struct file *filp, struct module *owner)
{
    open_file_of(filp)->device_owner = owner;
}

} // namespace kernel
