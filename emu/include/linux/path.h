/*
 * Pairs a mount with a dentry, both opaque types held by pointer.
 */
#ifndef _EMU_LINUX_PATH_H
#define _EMU_LINUX_PATH_H

#include "types.h"

__KERNEL_API_BEGIN

struct dentry;
struct vfsmount;

struct path {
    struct vfsmount *mnt;
    struct dentry *dentry;
};

__KERNEL_API_END

#endif
