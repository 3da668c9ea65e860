/*
 * send_timer: times tolm_snd_message against a minimal send (a spinlock, a memcpy of the message
 * into a buffer of its own, a wake-up) on the board's real kernel. A write of a number N (at most
 * 16, the messages of 5 bytes the channel's FIFO holds) to /proc/send_timer makes N calls of each
 * with a 5-byte message and adds up the time of each batch; a read shows "CALLS TOLM_NS
 * MINIMAL_NS", the totals since the load. Whoever writes drains minor 0 between batches, so that
 * every message of tolm goes into the FIFO.
 */

#include <linux/errno.h>
#include <linux/hrtimer.h>
#include <linux/kernel.h>
#include <linux/ktime.h>
#include <linux/module.h>
#include <linux/proc_fs.h>
#include <linux/sched.h>
#include <linux/spinlock.h>
#include <linux/string.h>
#include <linux/uaccess.h>
#include <linux/wait.h>

#include "tolm.h"

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("times tolm_snd_message against a minimal send");

#define BATCH_MAX 16

static const char message[] = "hello";
static DEFINE_SPINLOCK(minimal_lock);
static DECLARE_WAIT_QUEUE_HEAD(minimal_wq);
static char minimal_buffer[84];
static unsigned long calls;
static u64 tolm_ns, minimal_ns;

static noinline void minimal_send(const void *data, int length)
{
    unsigned long flags;

    spin_lock_irqsave(&minimal_lock, flags);
    memcpy(minimal_buffer, data, length);
    spin_unlock_irqrestore(&minimal_lock, flags);
    wake_up_interruptible(&minimal_wq);
}

static int timer_read(char *page, char **start, off_t off, int count, int *eof, void *data)
{
    (void)start;
    (void)off;
    (void)count;
    (void)data;
    *eof = 1;
    return sprintf(page, "%lu %llu %llu\n", calls, (unsigned long long)tolm_ns,
                   (unsigned long long)minimal_ns);
}

static int timer_write(struct file *file, const char __user *buffer, unsigned long count,
                       void *data)
{
    char text[16];
    unsigned long n = count < sizeof(text) - 1 ? count : sizeof(text) - 1;
    unsigned long batch, i;
    ktime_t begin;

    (void)file;
    (void)data;
    if (copy_from_user(text, buffer, n))
        return -EFAULT;
    text[n] = '\0';
    batch = simple_strtoul(text, NULL, 0);
    if (batch > BATCH_MAX)
        return -EINVAL;

    begin = ktime_get();
    for (i = 0; i < batch; i++)
        tolm_snd_message(message, sizeof(message) - 1);
    tolm_ns += ktime_to_ns(ktime_sub(ktime_get(), begin));

    begin = ktime_get();
    for (i = 0; i < batch; i++)
        minimal_send(message, sizeof(message) - 1);
    minimal_ns += ktime_to_ns(ktime_sub(ktime_get(), begin));

    calls += batch;
    return count;
}

int init_module(void)
{
    struct proc_dir_entry *entry = create_proc_entry("send_timer", S_IFREG | 0644, NULL);

    if (!entry)
        return -ENOMEM;
    entry->read_proc = timer_read;
    entry->write_proc = timer_write;
    return 0;
}

void cleanup_module(void)
{
    remove_proc_entry("send_timer", NULL);
}
