/*
 * msg_pump: a kernel thread, "msg_pump", that sends tolm messages on request. Each write to
 * /proc/msg_pump of a 32-bit count N has the thread send N messages of msg_length bytes (at most
 * 84) through tolm_snd_message, one after the other, in its own process context.
 */

#include <linux/errno.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/moduleparam.h>
#include <linux/proc_fs.h>
#include <linux/sched.h>
#include <linux/semaphore.h>
#include <linux/uaccess.h>

#include "tolm.h"

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("a kernel thread that sends tolm messages on request");

#define PUMP_MAX_LENGTH 84

static int msg_length = 5;
module_param(msg_length, int, 0);
MODULE_PARM_DESC(msg_length, "bytes of each message");

/* Counts requests: up once per write, so the thread sleeps while there is nothing to send. */
static struct semaphore pump_requests;
static unsigned int pump_pending;
static struct task_struct *pump_thread;
static struct proc_dir_entry *pump_entry;

static int pump_run(void *data)
{
    static char message[PUMP_MAX_LENGTH] = "message from the pump";
    unsigned int n;

    (void)data;
    for (;;) {
        if (down_interruptible(&pump_requests))
            continue;
        if (kthread_should_stop())
            return 0;
        n = pump_pending;
        pump_pending = 0;
        while (n--)
            tolm_snd_message(message, msg_length);
    }
}

static int pump_write(struct file *file, const char __user *buffer, unsigned long count, void *data)
{
    u32 n;

    (void)file;
    (void)data;
    if (count != sizeof(n))
        return -EINVAL;
    if (copy_from_user(&n, buffer, sizeof(n)))
        return -EFAULT;
    pump_pending += n;
    up(&pump_requests);
    return (int)count;
}

int init_module(void)
{
    if (msg_length < 0 || msg_length > PUMP_MAX_LENGTH)
        return -EINVAL;
    sema_init(&pump_requests, 0);
    pump_entry = create_proc_entry("msg_pump", S_IFREG | 0200, NULL);
    if (!pump_entry)
        return -ENOMEM;
    pump_entry->write_proc = pump_write;
    pump_thread = kthread_run(pump_run, NULL, "msg_pump");
    return 0;
}

void cleanup_module(void)
{
    remove_proc_entry("msg_pump", NULL);
    /* On one CPU the woken thread runs only once this sleeps, with the stop asked for. */
    up(&pump_requests);
    kthread_stop(pump_thread);
}
