#ifndef TOLM_CTL_COMMAND_H
#define TOLM_CTL_COMMAND_H

/*
 * The control commands, which a file of any minor takes: the checks of a code and of the caller's
 * argument area, then TOLM_IOC_NETINFO and TOLM_IOC_RESET_STATS on a network interface found by
 * name, and TOLM_IOC_NETSTAT_POLL, which starts and stops the statistics polling timer of the
 * event channel. The control channel's sema lets one command run at a time, on every minor; it is
 * held across the copies from and to the caller. Valid C and C++.
 */

#include "tolm_kapi.h"
#include "tolm_ioctl.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What the commands reach of the driver's records, all of which the C part keeps. */
struct ctl_view {
    /* The control channel's sema. */
    struct tolm_k_sema *sema;
    /* The event channel's record: polling is started and stopped only on files bound to it. */
    const void *event_record;
    /* In the event channel's record: polling runs exactly while the timer's function is set. */
    struct tolm_k_timer *poll_timer;
    struct netstat_poll_request *poll_request;
    /* The timer's function, which re-arms it for the stored period. */
    void (*expiry)(unsigned long data);
};

/*
 * A command on file, after tolm_ioctl has seen its inode and file: 0 or a negative error. arg is
 * the caller's address of the argument. -ERESTARTSYS when a signal ended the wait for the sema.
 */
int ctl_command(const struct ctl_view *view, struct tolm_k_file *file, tolm_u32 code, void *arg);

/* The commands themselves, with the sema held and the argument area checked. */
int tolm_ioctl_netinfo(void *arg);
int ctl_reset_stats(void *arg);
int ctl_netstat_poll(const struct ctl_view *view, struct tolm_k_file *file, void *arg);

/*
 * The polling period in ticks: period_ms * HZ / 1000 in unsigned 32-bit arithmetic, the product
 * wrapping and the division truncating: 0 below 10 ms, and never an expiry already past.
 */
tolm_u32 ctl_period_ticks(tolm_u32 period_ms);
/* In timer context: arms the expired timer again for the request's period. */
void ctl_poll_rearm(struct tolm_k_timer *timer, const struct netstat_poll_request *request);

#ifdef __cplusplus
}
#endif

#endif
