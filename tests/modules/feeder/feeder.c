/*
 * feeder: a kernel thread, "feeder", that sends 84-byte messages to the readers of the character
 * device "feeder" (major 240 unless the parameter says otherwise). Each read asks for one message
 * and sleeps until one is queued; the thread keeps up to `ahead` messages queued beyond what the
 * reads have asked for, in a queue of 16 slots. With ahead=0 every message goes to a reader asleep
 * in read; with ahead=16 the thread runs ahead and a read sleeps only on an empty queue. Each
 * message starts with its 32-bit sequence number, counted from 0 at load.
 *
 * On the one CPU without preemption the queue changes only between sleeps, so it needs no lock.
 */

#include <linux/errno.h>
#include <linux/fs.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/moduleparam.h>
#include <linux/sched.h>
#include <linux/string.h>
#include <linux/uaccess.h>
#include <linux/wait.h>

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("a kernel thread that feeds messages to the readers of a device");

#define FEED_SLOTS  16
#define FEED_LENGTH 84

static int ahead;
module_param(ahead, int, 0444);
MODULE_PARM_DESC(ahead, "messages queued beyond what the reads asked for (0 to 16)");
static int major = 240;
module_param(major, int, 0444);
MODULE_PARM_DESC(major, "the device's major number");

static char slots[FEED_SLOTS][FEED_LENGTH];
static unsigned int first; /* the oldest queued message's slot */
static unsigned int queued;
static unsigned int asked; /* reads waiting for a message */
static u32 sequence;
static DECLARE_WAIT_QUEUE_HEAD(data_wait);
static DECLARE_WAIT_QUEUE_HEAD(room_wait);
static struct task_struct *feeder_thread;

static int may_send(void)
{
    return queued < FEED_SLOTS && queued < asked + (unsigned int)ahead;
}

static void wake_feeder(void)
{
    if (may_send())
        wake_up_interruptible(&room_wait);
}

static int feeder_run(void *data)
{
    char *slot;

    (void)data;
    for (;;) {
        wait_event_interruptible(room_wait, kthread_should_stop() || may_send());
        if (kthread_should_stop())
            return 0;
        slot = slots[(first + queued) % FEED_SLOTS];
        memcpy(slot, &sequence, sizeof(sequence));
        memset(slot + sizeof(sequence), 'm', FEED_LENGTH - sizeof(sequence));
        sequence++;
        queued++;
        wake_up_interruptible(&data_wait);
    }
}

static ssize_t feeder_read(struct file *file, char __user *buf, size_t count, loff_t *pos)
{
    int err;

    (void)file;
    (void)pos;
    if (count < FEED_LENGTH)
        return -EINVAL;
    asked++;
    wake_feeder();
    err = wait_event_interruptible(data_wait, queued > 0);
    asked--;
    if (err)
        return err;
    /* A message that could not be copied stays queued for the next read. */
    if (copy_to_user(buf, slots[first], FEED_LENGTH))
        return -EFAULT;
    first = (first + 1) % FEED_SLOTS;
    queued--;
    wake_feeder();
    return FEED_LENGTH;
}

static const struct file_operations feeder_fops = {
    .owner = THIS_MODULE,
    .read = feeder_read,
};

int init_module(void)
{
    int err;

    if (ahead < 0 || ahead > FEED_SLOTS)
        return -EINVAL;
    err = register_chrdev(major, "feeder", &feeder_fops);
    if (err < 0)
        return err;
    feeder_thread = kthread_run(feeder_run, NULL, "feeder");
    return 0;
}

void cleanup_module(void)
{
    kthread_stop(feeder_thread);
    unregister_chrdev(major, "feeder");
}
