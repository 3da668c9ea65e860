#include <list>
#include <memory>
#include <string>
#include <vector>

#include "fs/open_file.h"
#include "linux/kernel.h"
#include "linux/poll.h"

namespace kernel
{

namespace
{

// Every open file, guarded by the CPU.
std::list<OpenFile *> &open_list()
{
    static std::list<OpenFile *> files;
    return files;
}

ssize_t gone_read(struct file *, char __user *, size_t, loff_t *)
{
    return -EIO;
}

ssize_t gone_write(struct file *, const char __user *, size_t, loff_t *)
{
    return -EIO;
}

loff_t gone_llseek(struct file *, loff_t, int)
{
    return -EIO;
}

unsigned int gone_poll(struct file *, poll_table *)
{
    return POLLIN | POLLOUT | POLLERR | POLLRDNORM | POLLWRNORM;
}

long gone_ioctl(struct file *, unsigned int, unsigned long)
{
    return -EIO;
}

int gone_fasync(int, struct file *, int)
{
    return -EIO;
}

// What a file whose table went with its module is left with.
const struct file_operations gone_fops = {
    .llseek = gone_llseek,
    .read = gone_read,
    .write = gone_write,
    .poll = gone_poll,
    .unlocked_ioctl = gone_ioctl,
    .fasync = gone_fasync,
};

} // namespace

fmode_t open_fmode(int flags)
{
    // Unsigned, as the kernel's arithmetic wraps: every flag bit set still gives access mode 3.
    const unsigned int acc = (static_cast<unsigned int>(flags) + 1) & O_ACCMODE;
    return static_cast<fmode_t>(acc) | FMODE_LSEEK | FMODE_PREAD | FMODE_PWRITE;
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
    filp->f_flags &= ~static_cast<unsigned int>(O_CREAT | O_EXCL | O_NOCTTY | O_TRUNC);
    open_list().push_back(record);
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
    module_put(record->device_owner);
    fops_put(filp->f_op);
    open_list().remove(record);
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

std::vector<struct file *> all_open_files()
{
    std::vector<struct file *> all;
    for (OpenFile *record : open_list())
        all.push_back(&record->f);
    return all;
}

void file_lose_operations(struct file *filp)
{
    // The old table had no owner (one with an owner keeps its module), so there is no reference
    // to give back.
    filp->f_op = &gone_fops;
    filp->f_flags &= ~static_cast<unsigned int>(FASYNC);
}

} // namespace kernel
