#include <linux/kernel.h>
#include <linux/fs.h>
#include <linux/errno.h>
#include <linux/ioctl.h>

#include "tolm.h"
#include "tolm_ops.h"
#include "tolm_channel.h"
#include "tolm_khandle.h"
#include "ctl_command.h"
#include "trace.h"

/* The codes as the kernel's own encoding makes them of their records. */
_Static_assert(TOLM_IOC_NETINFO == _IOWR(TOLM_IOC_MAGIC, 0x40, struct netinfo_request),
               "TOLM_IOC_NETINFO in the kernel's encoding");
_Static_assert(TOLM_IOC_NETSTAT_POLL == _IOW(TOLM_IOC_MAGIC, 0x41, struct netstat_poll_request),
               "TOLM_IOC_NETSTAT_POLL in the kernel's encoding");
_Static_assert(TOLM_IOC_RESET_STATS == _IOW(TOLM_IOC_MAGIC, 0x44, struct if_name),
               "TOLM_IOC_RESET_STATS in the kernel's encoding");

/* Any number of files; the sema that guards their count is also the lock of every command. */
static int tolm_open_ioctl(struct inode *inode, struct file *file)
{
    (void)inode;
    return tolm_channel_open(file, &tolm_global.ctl_channel.common, NULL);
}

static int tolm_release_ioctl(struct inode *inode, struct file *file)
{
    return tolm_channel_release(inode, file, __func__, NULL);
}

/* Statistics polling's timer function, in timer context: the timer re-arms itself, nothing else. */
static void tolm_timer_expiry(unsigned long data)
{
    struct tolm_event_channel *ch = &tolm_global.event_channel;

    (void)data;
    ctl_poll_rearm(tolm_k_timer_handle(&ch->poll_timer), &ch->poll_request);
}

static struct ctl_view tolm_ctl_view(void)
{
    struct tolm_event_channel *ev = &tolm_global.event_channel;
    struct ctl_view view = {
        .sema = tolm_k_sema_handle(&tolm_global.ctl_channel.common.sema),
        .event_record = &ev->common,
        .poll_timer = tolm_k_timer_handle(&ev->poll_timer),
        .poll_request = &ev->poll_request,
        .expiry = tolm_timer_expiry,
    };
    return view;
}

/*
 * The control commands of every minor, from the tables' ioctl slot, which the kernel calls under
 * the big kernel lock; a command that sleeps gives the lock up meanwhile, as every sleeper does.
 */
int tolm_ioctl(struct inode *inode, struct file *file, unsigned int cmd, unsigned long arg)
{
    struct ctl_view view;

    if (!inode || !file) {
        TRACE(TRACE_CRIT, "%p:%s() failed. Invalid argument", file, __func__);
        return -EINVAL;
    }
    view = tolm_ctl_view();
    return ctl_command(&view, tolm_k_file_handle(file), cmd, (void *)arg);
}

const struct file_operations tolm_fops_2 = {
    .ioctl = tolm_ioctl,
    .open = tolm_open_ioctl,
    .release = tolm_release_ioctl,
};

void tolm_ctl_channel_init(void)
{
    tolm_channel_init(&tolm_global.ctl_channel.common);
}
