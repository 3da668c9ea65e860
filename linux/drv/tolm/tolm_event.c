#include <linux/module.h>
#include <linux/kernel.h>
#include <linux/fs.h>
#include <linux/errno.h>
#include <linux/sched.h>
#include <linux/semaphore.h>
#include <linux/wait.h>

#include "tolm.h"
#include "tolm_ops.h"
#include "tolm_channel.h"
#include "trace.h"

/* The last DTMF digit reported by the voice processor's driver. */
#define TOLM_DTMF_PENDING 0x01
struct tolm_dtmf_stat {
    u8 flags;
    u8 digit;
    u8 reserved[27];
};
_Static_assert(sizeof(struct tolm_dtmf_stat) == 29, "tolm_dtmf_stat is 29 bytes");

static struct tolm_dtmf_stat tolm_vinetic_int_dtmf_stat;
static struct semaphore tolm_vinetic_int_dtmf_sema;
static wait_queue_head_t tolm_vinetic_int_dtmf_wq;

/* One file at a time, whatever its open mode; a refusal is not traced. */
static int tolm_admit_1(struct file *file, struct tolm_channel *chan)
{
    (void)file;
    return chan->open_count ? -EPERM : 0;
}

static int tolm_open_1(struct inode *inode, struct file *file)
{
    (void)inode;
    return tolm_channel_open(file, &tolm_global.event_channel.common, tolm_admit_1);
}

static int tolm_release_1(struct inode *inode, struct file *file)
{
    return tolm_channel_release(inode, file, __func__, NULL);
}

const struct file_operations tolm_fops_1 = {
    .open = tolm_open_1,
    .release = tolm_release_1,
};

/* The event channel's record and the DTMF record it reads. */
void tolm_event_channel_init(void)
{
    struct tolm_event_channel *ch = &tolm_global.event_channel;

    tolm_channel_init(&ch->common);
    init_waitqueue_head(&ch->read_wq);
    init_waitqueue_head(&ch->write_wq);
    init_waitqueue_head(&tolm_vinetic_int_dtmf_wq);
    sema_init(&tolm_vinetic_int_dtmf_sema, 1);
    tolm_vinetic_int_dtmf_stat.digit = 0;
}

void tolm_vinetic_int_dtmf_ind(int digit)
{
    int r = down_interruptible(&tolm_vinetic_int_dtmf_sema);

    /* Interrupted: the digit is lost, and the caller has no result to learn of it from. */
    ASSERT(r == 0);
    if (r)
        return;
    tolm_vinetic_int_dtmf_stat.digit = (u8)digit;
    tolm_vinetic_int_dtmf_stat.flags = TOLM_DTMF_PENDING;
    up(&tolm_vinetic_int_dtmf_sema);
    wake_up(&tolm_vinetic_int_dtmf_wq);
}
EXPORT_SYMBOL_GPL(tolm_vinetic_int_dtmf_ind);
