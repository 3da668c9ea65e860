#include <linux/module.h>
#include <linux/kernel.h>
#include <linux/fs.h>
#include <linux/sched.h>
#include <linux/semaphore.h>
#include <linux/wait.h>

#include "tolm.h"
#include "tolm_ops.h"
#include "tolm_channel.h"

static int tolm_open_0(struct inode *inode, struct file *file)
{
    (void)inode;
    return tolm_channel_open(file, &tolm_global.msg_channel.common, NULL);
}

static int tolm_release_0(struct inode *inode, struct file *file)
{
    return tolm_channel_release(inode, file, __func__, NULL);
}

const struct file_operations tolm_fops_0 = {
    .open = tolm_open_0,
    .release = tolm_release_0,
};

void tolm_msg_channel_init(void)
{
    struct tolm_msg_channel *ch = &tolm_global.msg_channel;

    tolm_channel_init(&ch->common);
    init_waitqueue_head(&ch->read_wq);
    init_waitqueue_head(&ch->write_wq);
}

void tolm_snd_message(const void *data, int length)
{
    struct tolm_msg_channel *ch = &tolm_global.msg_channel;

    (void)data;
    (void)length;
    /* No file holds a reader side yet: the message is dropped, the reader woken all the same. */
    down(&ch->common.sema);
    up(&ch->common.sema);
    wake_up(&ch->read_wq);
}
EXPORT_SYMBOL_GPL(tolm_snd_message);
