/* The board's numbers that tolm_kapi.h gives the C++ part, checked against the kernel's own. */

#include <linux/types.h>
#include <linux/errno.h>
#include <linux/fcntl.h>
#include <linux/gfp.h>
#include <linux/jiffies.h>
#include <linux/poll.h>
#include <linux/uaccess.h>

#include "tolm_kapi.h"

/* Evaluated at compile time and emits no code; a mismatch stops the build with both spellings,
   such as "TOLM_K_EPERM is EPERM". */
#define TOLM_K_SAME(ours, kernels) _Static_assert((ours) == (kernels), #ours " is " #kernels)

TOLM_K_SAME(TOLM_K_EPERM, EPERM);
TOLM_K_SAME(TOLM_K_EIO, EIO);
TOLM_K_SAME(TOLM_K_EAGAIN, EAGAIN);
TOLM_K_SAME(TOLM_K_ENOMEM, ENOMEM);
TOLM_K_SAME(TOLM_K_EFAULT, EFAULT);
TOLM_K_SAME(TOLM_K_EBUSY, EBUSY);
TOLM_K_SAME(TOLM_K_ENODEV, ENODEV);
TOLM_K_SAME(TOLM_K_EINVAL, EINVAL);
TOLM_K_SAME(TOLM_K_ENOTTY, ENOTTY);
/* Internal to the kernel, whose signal code turns it into a restarted call or EINTR before user
   space sees it. */
TOLM_K_SAME(TOLM_K_ERESTARTSYS, ERESTARTSYS);

TOLM_K_SAME(TOLM_K_O_ACCMODE, O_ACCMODE);
TOLM_K_SAME(TOLM_K_O_NONBLOCK, O_NONBLOCK);

TOLM_K_SAME(TOLM_K_POLLIN, POLLIN);
TOLM_K_SAME(TOLM_K_POLLOUT, POLLOUT);
TOLM_K_SAME(TOLM_K_POLLRDNORM, POLLRDNORM);
TOLM_K_SAME(TOLM_K_POLLWRNORM, POLLWRNORM);

TOLM_K_SAME(TOLM_K_VERIFY_READ, VERIFY_READ);
TOLM_K_SAME(TOLM_K_VERIFY_WRITE, VERIFY_WRITE);

/* Allocation flags are kernel-internal bits with no stable value across kernel versions. */
TOLM_K_SAME(TOLM_K_GFP_ATOMIC, GFP_ATOMIC);
TOLM_K_SAME(TOLM_K_GFP_KERNEL, GFP_KERNEL);

/* HZ is a kernel build setting, so another tick rate fails here. */
TOLM_K_SAME(TOLM_K_HZ, HZ);
