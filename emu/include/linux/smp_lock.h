#ifndef _EMU_LINUX_SMP_LOCK_H
#define _EMU_LINUX_SMP_LOCK_H

#include "types.h"

__KERNEL_API_BEGIN

/* The big kernel lock: recursive, and given up while its holder sleeps. */
void lock_kernel(void);
void unlock_kernel(void);
int kernel_locked(void);

__KERNEL_API_END

#endif
