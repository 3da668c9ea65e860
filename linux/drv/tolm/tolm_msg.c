/*
 * Connects minor 0's file operations and the exported send function to the message channel logic.
 * Each data path builds a short-lived msg_channel_view of pointers into the channel's record and
 * passes it, with handles for the kernel objects, to a msg_ function that does the work. Open and
 * release go through the common channel functions, which receive tolm_admit_0 and tolm_teardown_0
 * as callbacks. Read, write and poll find the record through the file's private_data.
 */
#include <linux/module.h>
#include <linux/kernel.h>
#include <linux/fs.h>
#include <linux/errno.h>
#include <linux/poll.h>
#include <linux/semaphore.h>
#include <linux/wait.h>

#include "tolm.h"
#include "tolm_ops.h"
#include "tolm_channel.h"
#include "tolm_khandle.h"
#include "msg_channel.h"
#include "trace.h"

/* Returned by value, but it holds just pointers into ch: copies share the same semaphore, FIFOs
   and queues, and none may outlive ch. */
static struct msg_channel_view tolm_msg_view(struct tolm_msg_channel *ch)
{
    struct msg_channel_view view = {
        .record = &ch->common,
        .sema = tolm_k_sema_handle(&ch->common.sema),
        .fifo_from_user = &ch->fifo_from_user,
        .fifo_to_user = &ch->fifo_to_user,
        .read_wq = tolm_k_waitq_handle(&ch->read_wq),
        .write_wq = tolm_k_waitq_handle(&ch->write_wq),
    };
    return view;
}

/*
 * The record a file of minor 0 is bound to. The module has one message channel, and a file that
 * came with another channel's record is not admitted, so this record is that one.
 */
static struct tolm_msg_channel *tolm_msg_of(struct tolm_channel *chan)
{
    /* Steps back from the embedded member to the record around it. Null would survive this just
       for a member at offset 0, so read and write test chan before converting. */
    return container_of(chan, struct tolm_msg_channel, common);
}

static int tolm_admit_0(struct file *file, struct tolm_channel *chan)
{
    struct msg_channel_view view;

    /* A record of another kind would be taken for a message channel's: refused. */
    ASSERT(chan == &tolm_global.msg_channel.common);
    /* ASSERT merely logs and carries on, so the refusal needs its own test. */
    if (chan != &tolm_global.msg_channel.common)
        return -EINVAL;
    view = tolm_msg_view(tolm_msg_of(chan));
    return msg_admit(&view, file->f_flags);
}

/* Counterpart of tolm_admit_0: rebuilds the view from the record and passes the file's flags
   again. */
static void tolm_teardown_0(struct file *file, struct tolm_channel *chan)
{
    struct msg_channel_view view = tolm_msg_view(tolm_msg_of(chan));

    msg_teardown(&view, file->f_flags);
}

static int tolm_open_0(struct inode *inode, struct file *file)
{
    (void)inode;
    return tolm_channel_open(file, &tolm_global.msg_channel.common, tolm_admit_0);
}

static int tolm_release_0(struct inode *inode, struct file *file)
{
    return tolm_channel_release(inode, file, __func__, tolm_teardown_0);
}

static ssize_t tolm_read_0(struct file *file, char __user *buf, size_t count, loff_t *pos)
{
    /* Stays unset when no channel is bound; msg_read then gets a null view, never the address of
       this one. */
    struct msg_channel_view view;
    struct tolm_channel *chan = file ? file->private_data : NULL;

    if (chan)
        view = tolm_msg_view(tolm_msg_of(chan));
    return msg_read(chan ? &view : NULL, tolm_k_file_handle(file), (void *)buf, count, pos);
}

static ssize_t tolm_write_0(struct file *file, const char __user *buf, size_t count, loff_t *pos)
{
    struct msg_channel_view view;
    struct tolm_channel *chan = file ? file->private_data : NULL;

    if (chan)
        view = tolm_msg_view(tolm_msg_of(chan));
    return msg_write(chan ? &view : NULL, tolm_k_file_handle(file), (const void *)buf, count, pos);
}

/* The kernel may pass a null table when it wants the mask alone; the handle is then null too. */
static unsigned int tolm_poll_0(struct file *file, poll_table *wait)
{
    struct msg_channel_view view = tolm_msg_view(tolm_msg_of(file->private_data));

    return msg_poll(&view, tolm_k_file_handle(file), tolm_k_poll_table_handle(wait));
}

const struct file_operations tolm_fops_0 = {
    .read = tolm_read_0,
    .write = tolm_write_0,
    .poll = tolm_poll_0,
    .ioctl = tolm_ioctl,
    .open = tolm_open_0,
    .release = tolm_release_0,
};

/* init_module runs this before register_chrdev, because a reader, writer or sender must not meet
   an uninitialised wait queue. */
void tolm_msg_channel_init(void)
{
    struct tolm_msg_channel *ch = &tolm_global.msg_channel;

    tolm_channel_init(&ch->common);
    init_waitqueue_head(&ch->read_wq);
    init_waitqueue_head(&ch->write_wq);
}

/* Kernel callers have no file, so the channel comes from tolm_global instead of private_data. */
void tolm_snd_message(const void *data, int length)
{
    struct msg_channel_view view = tolm_msg_view(&tolm_global.msg_channel);

    msg_send(&view, data, length);
}
EXPORT_SYMBOL_GPL(tolm_snd_message);
