#ifndef TOLM_OPS_H
#define TOLM_OPS_H

/*
 * The device's operations. tolm_fops (open only) is registered; its open installs the minor's own
 * table on the file and calls that table's open. No table names an owner module: the channel opens
 * and releases keep the module's use count themselves.
 */

#include <linux/fs.h>
#include <linux/poll.h>

extern const struct file_operations tolm_fops;
extern const struct file_operations tolm_fops_0;
extern const struct file_operations tolm_fops_1;
extern const struct file_operations tolm_fops_2;

int tolm_open(struct inode *inode, struct file *file);

/* Minor 0, messages. */
int tolm_open_0(struct inode *inode, struct file *file);
int tolm_release_0(struct inode *inode, struct file *file);
ssize_t tolm_read_0(struct file *file, char __user *buf, size_t count, loff_t *pos);
ssize_t tolm_write_0(struct file *file, const char __user *buf, size_t count, loff_t *pos);
unsigned int tolm_poll_0(struct file *file, poll_table *wait);

/* Minor 1, events. */
int tolm_open_1(struct inode *inode, struct file *file);
int tolm_release_1(struct inode *inode, struct file *file);
ssize_t tolm_read_1(struct file *file, char __user *buf, size_t count, loff_t *pos);
ssize_t tolm_write_1(struct file *file, const char __user *buf, size_t count, loff_t *pos);
unsigned int tolm_poll_1(struct file *file, poll_table *wait);

/* Minor 2, control; tolm_ioctl serves every minor. */
int tolm_open_ioctl(struct inode *inode, struct file *file);
int tolm_release_ioctl(struct inode *inode, struct file *file);
int tolm_ioctl(struct inode *inode, struct file *file, unsigned int cmd, unsigned long arg);

#endif
