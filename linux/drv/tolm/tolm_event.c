#include <linux/module.h>
#include <linux/kernel.h>
#include <linux/fs.h>
#include <linux/errno.h>
#include <linux/poll.h>
#include <linux/sched.h>
#include <linux/semaphore.h>
#include <linux/string.h>
#include <linux/timer.h>
#include <linux/wait.h>

#include "tolm.h"
#include "tolm_ops.h"
#include "tolm_channel.h"
#include "tolm_khandle.h"
#include "event_snapshot.h"
#include "trace.h"

/* The board's event sources, owned by other kernel code: a record, its semaphore and its queue. */
extern u8 tolm_usb_bad_probe[];
extern struct semaphore tolm_usb_bad_probe_sema;
extern wait_queue_head_t tolm_usb_bad_probe_wq;
extern u8 tolm_usb_probe_II[];
extern struct semaphore tolm_usb_probe_II_sema;
extern wait_queue_head_t tolm_usb_probe_II_wq;
extern u8 tolm_cub[];
extern struct semaphore tolm_cub_sema;
extern wait_queue_head_t tolm_cub_wq;

/* In the order in which a read visits them and a poll registers their queues. */
static const struct event_source usb_src_1[] = {
    {TOLM_EVENT_SLOT_USB_BAD_PROBE, tolm_usb_bad_probe,
     TOLM_K_SEMA_HANDLE(&tolm_usb_bad_probe_sema), TOLM_K_WAITQ_HANDLE(&tolm_usb_bad_probe_wq)},
    {TOLM_EVENT_SLOT_USB_PROBE_II, tolm_usb_probe_II, TOLM_K_SEMA_HANDLE(&tolm_usb_probe_II_sema),
     TOLM_K_WAITQ_HANDLE(&tolm_usb_probe_II_wq)},
    {TOLM_EVENT_SLOT_CUB, tolm_cub, TOLM_K_SEMA_HANDLE(&tolm_cub_sema),
     TOLM_K_WAITQ_HANDLE(&tolm_cub_wq)},
};

/* The last DTMF digit reported by the voice processor's driver. */
struct tolm_dtmf_stat {
    u8 flags;
    u8 digit;
    u8 reserved[27];
};
_Static_assert(sizeof(struct tolm_dtmf_stat) == EVENT_DTMF_BYTES, "tolm_dtmf_stat is 29 bytes");

static struct tolm_dtmf_stat tolm_vinetic_int_dtmf_stat;
static struct semaphore tolm_vinetic_int_dtmf_sema;
static wait_queue_head_t tolm_vinetic_int_dtmf_wq;

static const struct event_source tolm_dtmf_event = {TOLM_EVENT_SLOT_DTMF,
                                                    (u8 *)&tolm_vinetic_int_dtmf_stat,
                                                    TOLM_K_SEMA_HANDLE(&tolm_vinetic_int_dtmf_sema),
                                                    TOLM_K_WAITQ_HANDLE(&tolm_vinetic_int_dtmf_wq)};

/*
 * The event channel's own fields, for a file bound to its record. A file that kernel code handed
 * over with another channel's record (which has no such fields) uses only the common part.
 */
static struct tolm_event_channel *tolm_event_record(struct tolm_channel *chan)
{
    struct tolm_event_channel *ch = &tolm_global.event_channel;

    return chan == &ch->common ? ch : NULL;
}

/* One file at a time, whatever its open mode; a refusal is not traced. Runs with sema held. */
static int tolm_admit_1(struct file *file, struct tolm_channel *chan)
{
    struct tolm_event_channel *ch = tolm_event_record(chan);

    if (chan->open_count)
        return -EPERM;
    if (ch && tolm_file_reads(file))
        init_waitqueue_head(&ch->read_wq);
    if (ch && tolm_file_writes(file))
        init_waitqueue_head(&ch->write_wq);
    /* Without the DTMF semaphore; a digit still pending is reported as 0. */
    tolm_vinetic_int_dtmf_stat.digit = 0;
    return 0;
}

static int tolm_open_1(struct inode *inode, struct file *file)
{
    (void)inode;
    return tolm_channel_open(file, &tolm_global.event_channel.common, tolm_admit_1);
}

/* Never waits for an event, whatever O_NONBLOCK says: waiting is poll's. */
static ssize_t tolm_read_1(struct file *file, char __user *buf, size_t count, loff_t *ppos)
{
    struct tolm_channel *chan;
    ssize_t r;

    if (!buf || !file || !ppos) {
        TRACE(TRACE_CRIT, "%p:%s() failed. Invalid argument\n", file, __func__);
        return -EINVAL;
    }
    if (count < sizeof(struct tolm_event_snapshot)) {
        TRACE(TRACE_CRIT, "%p:%s() failed. not enought memory passed\n", file, __func__);
        return -EIO;
    }
    chan = file->private_data;
    /* The channel's sema first, then each event's own, one at a time. */
    if (down_interruptible(&chan->sema))
        return -ERESTARTSYS;
    r = event_snapshot_fill((void __force *)buf, count, usb_src_1, ARRAY_SIZE(usb_src_1),
                            &tolm_dtmf_event);
    up(&chan->sema);
    return r;
}

/* Nothing can be written to the channel. */
static ssize_t tolm_write_1(struct file *file, const char __user *buf, size_t count, loff_t *ppos)
{
    (void)file;
    (void)buf;
    (void)count;
    (void)ppos;
    ASSERT_HANDLER(__FILE_NAME__, __LINE__);
    return 0;
}

/*
 * A reading file waits on every event's queue, as the events' owners wake those; nothing wakes the
 * channel's own queues. The flags are tested after the registration, so one set in between is
 * seen. The mask does not depend on the open mode.
 */
static unsigned int tolm_poll_1(struct file *file, poll_table *wait)
{
    struct tolm_event_channel *ch = tolm_event_record(file->private_data);
    unsigned int i;

    if (tolm_file_reads(file)) {
        for (i = 0; i < ARRAY_SIZE(usb_src_1); i++)
            poll_wait(file, tolm_k_waitq_of(usb_src_1[i].wq), wait);
        poll_wait(file, &tolm_vinetic_int_dtmf_wq, wait);
        if (ch)
            poll_wait(file, &ch->read_wq, wait);
    }
    if (ch && tolm_file_writes(file))
        poll_wait(file, &ch->write_wq, wait);
    return event_snapshot_pending(usb_src_1, ARRAY_SIZE(usb_src_1), &tolm_dtmf_event)
               ? POLLIN | POLLRDNORM
               : 0;
}

/*
 * Statistics polling ends with the last file, without the stop command's trace. One CPU without
 * preemption: once del_timer returns, the expiry is neither pending nor running, so it cannot
 * re-arm the timer before it is cleared. Pending events stay for the next file.
 */
static void tolm_teardown_1(struct file *file, struct tolm_channel *chan)
{
    struct tolm_event_channel *ch = tolm_event_record(chan);

    (void)file;
    if (!ch || chan->open_count != 1 || !ch->poll_timer.function)
        return;
    del_timer(&ch->poll_timer);
    memset(&ch->poll_timer, 0, sizeof(ch->poll_timer));
    memset(&ch->poll_request, 0, sizeof(ch->poll_request));
}

static int tolm_release_1(struct inode *inode, struct file *file)
{
    return tolm_channel_release(inode, file, __func__, tolm_teardown_1);
}

const struct file_operations tolm_fops_1 = {
    .read = tolm_read_1,
    .write = tolm_write_1,
    .poll = tolm_poll_1,
    .ioctl = tolm_ioctl,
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
    tolm_vinetic_int_dtmf_stat.flags = TOLM_EVENT_PENDING;
    up(&tolm_vinetic_int_dtmf_sema);
    wake_up(&tolm_vinetic_int_dtmf_wq);
}
EXPORT_SYMBOL_GPL(tolm_vinetic_int_dtmf_ind);
