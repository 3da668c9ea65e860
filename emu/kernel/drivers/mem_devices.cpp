/*
 * Provides /dev/null. Opening a node of the major lands in memory_open, which swaps in the minor's
 * own operations, so later reads and writes no longer pass through memory_fops.
 */
#include <memory>
#include <string>
#include <vector>

#include "drivers/mem_devices.h"
#include "fs/node.h"
#include "fs/namei.h"
#include "linux/fs.h"
#include "linux/kernel.h"

namespace kernel
{

namespace
{

ssize_t read_null(struct file *, char __user *, size_t, loff_t *)
{
    // Zero bytes is end of file.
    return 0;
}

// The bytes are never looked at, so a write succeeds whole.
ssize_t write_null(struct file *, const char __user *, size_t count, loff_t *)
{
    return static_cast<ssize_t>(count);
}

loff_t null_lseek(struct file *filp, loff_t, int)
{
    // Any offset and whence succeed and leave the position at 0.
    filp->f_pos = 0;
    return 0;
}

const struct file_operations null_fops = {
    .llseek = null_lseek,
    .read = read_null,
    .write = write_null,
};

// The major's table only chooses the minor's own.
int memory_open(struct inode *inode, struct file *filp)
{
    if (iminor(inode) != null_minor)
        return -ENXIO;
    // Takes effect for this open file only.
    filp->f_op = &null_fops;
    return 0;
}

const struct file_operations memory_fops = {
    .open = memory_open,
};

} // namespace

void mem_devices_init()
{
    // A failure is only logged; the node is still made.
    if (register_chrdev(mem_major, "mem", &memory_fops))
        printk("unable to get major %u for memory devs\n", mem_major);
    std::shared_ptr<Node> dev;
    if (path_lookup("/dev", &dev) == 0)
        add_child(*dev,
                  std::make_shared<Node>("null", S_IFCHR | 0666, MKDEV(mem_major, null_minor)));
}

} // namespace kernel
