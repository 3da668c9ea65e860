/*
 * Registers a character device whose open picks an operations table by minor number, so that user
 * space can observe how the kernel calls each kind of table. The handlers count opens, flushes and
 * releases, and /proc/vfs_probe shows these counters. Writing a number to the same proc file sets
 * the mask that poll returns and wakes the pollers.
 */
#include <linux/errno.h>
#include <linux/fs.h>
#include <linux/ioctl.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/poll.h>
#include <linux/proc_fs.h>
#include <linux/sched.h>
#include <linux/smp_lock.h>
#include <linux/uaccess.h>
#include <linux/wait.h>

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("a device that shows how the kernel calls its tables");

static int major;
module_param(major, int, 0);

/* Answered by the ioctl operations: whether the big kernel lock is held, and "not mine". */
#define PROBE_IOC_LOCKED _IO('p', 1)
#define PROBE_IOC_NOCMD  _IO('p', 2)

static int registered;
static int opens, flushes, releases;
static unsigned int ready_mask;
static DECLARE_WAIT_QUEUE_HEAD(probe_wq);
static struct proc_dir_entry *probe_proc;

static ssize_t probe_read(struct file *file, char __user *buf, size_t count, loff_t *ppos)
{
    static const char text[] = "probe";
    size_t n = count < sizeof(text) - 1 ? count : sizeof(text) - 1;

    (void)file;
    /* The copy starts at the beginning of the text whatever the position is, so there is no end of
       file: two reads of 3 bytes both give "pro", while *ppos goes to 3 and then 6. */
    if (copy_to_user(buf, text, n))
        return -EFAULT;
    *ppos += n;
    return n;
}

static ssize_t probe_write(struct file *file, const char __user *buf, size_t count, loff_t *ppos)
{
    (void)file;
    (void)buf;
    *ppos += count;
    return count;
}

static unsigned int probe_poll(struct file *file, poll_table *wait)
{
    /* Registers the caller on probe_wq, which probe_write_proc wakes; the mask is read afterwards,
       so a change made in between is either seen here or followed by a wake-up. */
    poll_wait(file, &probe_wq, wait);
    return ready_mask;
}

/* Both ioctl entry points end here, so the same command shows whether the kernel took the big lock
   for .ioctl and left it alone for .unlocked_ioctl. */
static long probe_command(unsigned int cmd)
{
    switch (cmd) {
    case PROBE_IOC_LOCKED:
        return kernel_locked();
    case PROBE_IOC_NOCMD:
        return -ENOIOCTLCMD;
    default:
        return -ENOTTY;
    }
}

static int probe_ioctl(struct inode *inode, struct file *file, unsigned int cmd, unsigned long arg)
{
    (void)inode;
    (void)file;
    (void)arg;
    return probe_command(cmd);
}

static long probe_unlocked_ioctl(struct file *file, unsigned int cmd, unsigned long arg)
{
    (void)file;
    (void)arg;
    return probe_command(cmd);
}

static int probe_flush(struct file *file, fl_owner_t id)
{
    (void)file;
    (void)id;
    /* Flush runs at each close of a descriptor, release once when the last reference to the open
       file goes, so duplicated descriptors make the two counters differ. */
    flushes++;
    return 0;
}

static int probe_release(struct inode *inode, struct file *file)
{
    (void)inode;
    (void)file;
    releases++;
    return 0;
}

static const struct file_operations probe_full_fops = {
    .read = probe_read,
    .write = probe_write,
    .poll = probe_poll,
    .ioctl = probe_ioctl,
    .flush = probe_flush,
    .release = probe_release,
};

static const struct file_operations probe_unlocked_fops = {
    .unlocked_ioctl = probe_unlocked_ioctl,
    .release = probe_release,
};

static int probe_open(struct inode *inode, struct file *file);

static const struct file_operations probe_fops = {
    .open = probe_open,
};

/* Minor 0 keeps the registered table, so every other operation is absent. */
static int probe_open(struct inode *inode, struct file *file)
{
    switch (iminor(inode)) {
    case 0:
        break;
    case 1:
        /* Later calls on this file go through the new table, as the kernel looks up f_op at each
           operation. */
        file->f_op = &probe_full_fops;
        break;
    case 2:
        /* The table is swapped although the open fails. Linux does not call release after a failed
           open, and opens is not raised either. */
        file->f_op = &probe_full_fops;
        return -EPERM;
    case 3:
        file->f_op = &probe_unlocked_fops;
        break;
    default:
        return -ENODEV;
    }
    opens++;
    return 0;
}

/* "opens flushes releases" */
static int probe_read_proc(char *page, char **start, off_t off, int count, int *eof, void *data)
{
    (void)start;
    (void)off;
    (void)count;
    (void)data;
    *eof = 1;
    return sprintf(page, "%d %d %d\n", opens, flushes, releases);
}

/* A number: what poll reports from now on; the queue is woken either way. */
static int probe_write_proc(struct file *file, const char __user *buffer, unsigned long count,
                            void *data)
{
    char text[16];
    unsigned long n = count < sizeof(text) - 1 ? count : sizeof(text) - 1;

    (void)file;
    (void)data;
    if (copy_from_user(text, buffer, n))
        return -EFAULT;
    text[n] = '\0';
    /* The mask is set before the wake-up, so pollers that run again find the new value. */
    ready_mask = simple_strtoul(text, NULL, 0);
    wake_up_interruptible(&probe_wq);
    return count;
}

int init_module(void)
{
    int r = register_chrdev(major, "vfs_probe", &probe_fops);

    if (r < 0)
        return r;
    /* With a dynamic major the result is the number to unregister later; with a fixed one success
       returns 0, so the parameter is kept. */
    registered = major ? major : r;
    probe_proc = create_proc_entry("vfs_probe", 0644, NULL);
    if (probe_proc) {
        probe_proc->read_proc = probe_read_proc;
        probe_proc->write_proc = probe_write_proc;
    }
    return 0;
}

void cleanup_module(void)
{
    remove_proc_entry("vfs_probe", NULL);
    unregister_chrdev(registered, "vfs_probe");
}
