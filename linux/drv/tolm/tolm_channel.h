#ifndef TOLM_CHANNEL_H
#define TOLM_CHANNEL_H

/*
 * What every channel shares: the set-up of a record's common part, and the open and release. An
 * open binds the file to the record it already carries, or else to the channel's own, and admits
 * it under the record's sema; each open file holds one module reference, as no table names an
 * owner. A release always completes.
 */

#include <linux/fs.h>
#include <linux/fcntl.h>

#include "tolm.h"

/* Open modes 0 (read only) and 2 (read and write) read, 1 and 2 write; mode 3 does neither. */
static inline int tolm_file_reads(const struct file *file)
{
    unsigned int mode = file->f_flags & O_ACCMODE;

    return mode == O_RDONLY || mode == O_RDWR;
}

static inline int tolm_file_writes(const struct file *file)
{
    unsigned int mode = file->f_flags & O_ACCMODE;

    return mode == O_WRONLY || mode == O_RDWR;
}

/* sema with count 1; open_count starts at zero with the rest of tolm_global. */
void tolm_channel_init(struct tolm_channel *chan);

/* Runs with sema held; a non-zero result refuses the open and is its result. */
typedef int (*tolm_admit_t)(struct file *file, struct tolm_channel *chan);
/* Runs with sema held, before the file leaves the channel's count. */
typedef void (*tolm_teardown_t)(struct file *file, struct tolm_channel *chan);

int tolm_channel_open(struct file *file, struct tolm_channel *own, tolm_admit_t admit);
/* name is the release's own, for its invalid-argument report. */
int tolm_channel_release(struct inode *inode, struct file *file, const char *name,
                         tolm_teardown_t teardown);

#endif
