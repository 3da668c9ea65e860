#ifndef _EMU_LINUX_DCACHE_H
#define _EMU_LINUX_DCACHE_H

#include "types.h"

__KERNEL_API_BEGIN

struct inode;

/* A name in the file tree and the inode it names. */
struct dentry {
    struct inode *d_inode;
};

__KERNEL_API_END

#endif
