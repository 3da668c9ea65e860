#ifndef TOLM_PROBE_H
#define TOLM_PROBE_H

/*
 * tolm_probe.ko is tolm.ko with a window into the driver, for the scenarios: the proc file
 * /proc/tolm_probe, there from tolm_probe_attach.ko's load to its unload. Reading it shows the
 * channels' open counts, "msg 0 event 0 ctl 0". Writing a command to it does what no system call
 * can, and the kernel log gets "tolm_probe: COMMAND = RESULT", at level 6:
 *
 *   down RECORD, up RECORD        take (uninterruptibly) or give back the sema of a channel record
 *                                 (msg, event, ctl), holding it across system calls
 *   open MINOR [RECORD]           tolm_open on the probe's own file of that minor, fresh from the
 *                                 kernel (f_op tolm_fops), its private data preset to RECORD's;
 *                                 the result shows the file's table and private data afterwards
 *   close                         the release of the probe's file, from the table it carries
 *   call OP null-inode|null-file|unbound
 *                                 tolm_open or a release (tolm_release_0, tolm_release_1,
 *                                 tolm_release_ioctl) with a null inode or file, or a release of a
 *                                 file that carries no record
 *   call tolm_read_0|tolm_write_0|tolm_read_1 null-buffer|null-file|null-position
 *                                 a channel's read or write with one of its pointers null
 *   call tolm_read_0|tolm_write_0 unbound
 *                                 minor 0's read or write on a file that carries no record
 *   call tolm_ioctl null-inode|null-file
 *                                 the control command handler, TOLM_IOC_NETINFO with argument 0,
 *                                 with a null inode or file
 *   poll-timer [PERIOD_MS]        with a period, starts statistics polling as the control command
 *                                 does (under the control channel's sema): poll_request filled,
 *                                 poll_timer set up and armed, each expiry logging "tolm_probe:
 *                                 poll timer N" and re-arming it; the result shows the timer's
 *                                 function (set or null), whether it is pending and whether
 *                                 poll_timer and poll_request are all zero
 *   publish NAME MAJOR, withdraw NAME
 *                                 register_driver_major, unregister_driver_major
 *
 * A command it does not know makes the write fail with EINVAL; an open while the probe's file is
 * open fails with EBUSY, a close while it is not with EBADF.
 */

#ifdef __cplusplus
extern "C" {
#endif

/* Makes and removes /proc/tolm_probe; attach returns 0 or -ENOMEM. */
int tolm_probe_attach(void);
void tolm_probe_detach(void);

#ifdef __cplusplus
}
#endif

#endif
