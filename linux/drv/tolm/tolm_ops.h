#ifndef TOLM_OPS_H
#define TOLM_OPS_H

/*
 * The device's operation tables. tolm_fops (open only) is registered; its open installs the
 * minor's own table from tolm_minors and calls that table's open. No table names an owner module:
 * the channel opens and releases keep the module's use count themselves. Each channel's source
 * file holds its table and the initialisation of its record.
 */

#include <linux/fs.h>

#include "tolm.h"

extern const struct file_operations tolm_fops;

extern const struct file_operations tolm_fops_0;
extern const struct file_operations tolm_fops_1;
extern const struct file_operations tolm_fops_2;

/* The control commands, in the ioctl slot of every minor's table. */
int tolm_ioctl(struct inode *inode, struct file *file, unsigned int cmd, unsigned long arg);

/* Each sets up the locks and wait queues of its channel's record in tolm_global. */
void tolm_msg_channel_init(void);
void tolm_event_channel_init(void);
void tolm_ctl_channel_init(void);

/* One row per minor: the table its files get, and the initialisation of its channel's record. */
struct tolm_minor {
    const struct file_operations *fops;
    void (*init)(void);
};

extern const struct tolm_minor tolm_minors[TOLM_MINOR_COUNT];

#endif
