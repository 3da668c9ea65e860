/*
 * mailbox: two mailboxes of one message (at most 84 bytes) each, on minors 0 and 1 of the
 * character device "mailbox" (major 241 unless the parameter says otherwise). A write sleeps
 * while its box is full, then leaves its message there; a read sleeps while the box is empty,
 * then takes the message. Two processes make a round trip with a write to one box and a read of
 * the other.
 *
 * On the one CPU without preemption a box changes only between sleeps, so it needs no lock.
 */

#include <linux/errno.h>
#include <linux/fs.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/moduleparam.h>
#include <linux/sched.h>
#include <linux/uaccess.h>
#include <linux/wait.h>

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("two one-message mailboxes");

#define BOX_SIZE 84

static int major = 241;
module_param(major, int, 0444);
MODULE_PARM_DESC(major, "the device's major number");

struct box {
    char message[BOX_SIZE];
    size_t length;
    int full;
    wait_queue_head_t wait; /* its reader and its writer */
};

static struct box boxes[2];

static int box_open(struct inode *inode, struct file *file)
{
    unsigned int minor = iminor(inode);

    if (minor >= ARRAY_SIZE(boxes))
        return -ENXIO;
    file->private_data = &boxes[minor];
    return 0;
}

static ssize_t box_read(struct file *file, char __user *buf, size_t count, loff_t *pos)
{
    struct box *box = file->private_data;
    size_t n;

    (void)pos;
    if (wait_event_interruptible(box->wait, box->full))
        return -ERESTARTSYS;
    n = count < box->length ? count : box->length;
    if (copy_to_user(buf, box->message, n))
        return -EFAULT;
    box->full = 0;
    wake_up_interruptible(&box->wait);
    return (ssize_t)n;
}

static ssize_t box_write(struct file *file, const char __user *buf, size_t count, loff_t *pos)
{
    struct box *box = file->private_data;

    (void)pos;
    if (count > BOX_SIZE)
        return -EINVAL;
    if (wait_event_interruptible(box->wait, !box->full))
        return -ERESTARTSYS;
    if (copy_from_user(box->message, buf, count))
        return -EFAULT;
    box->length = count;
    box->full = 1;
    wake_up_interruptible(&box->wait);
    return (ssize_t)count;
}

static const struct file_operations box_fops = {
    .owner = THIS_MODULE,
    .open = box_open,
    .read = box_read,
    .write = box_write,
};

int init_module(void)
{
    unsigned int i;
    int err;

    for (i = 0; i < ARRAY_SIZE(boxes); i++)
        init_waitqueue_head(&boxes[i].wait);
    err = register_chrdev(major, "mailbox", &box_fops);
    return err < 0 ? err : 0;
}

void cleanup_module(void)
{
    unregister_chrdev(major, "mailbox");
}
