#include "ctl_command.h"
#include "trace.h"

/*
 * The checks run in this order, each failure reported through ASSERT: the type, then the caller's
 * area in the size and direction that the code itself encodes (also for a code of this type that
 * the dispatch then refuses), then the command. A code of another type is refused before its area
 * is looked at.
 */
extern "C" int ctl_command(const ctl_view *view, tolm_k_file *file, tolm_u32 code, void *arg)
{
    const tolm_u32 dir = TOLM_IOC_DIR(code);
    const tolm_u32 size = TOLM_IOC_SIZE(code);
    int r;

    r = tolm_k_down_interruptible(view->sema);
    ASSERT(r == 0);
    if (r)
        return -TOLM_K_ERESTARTSYS;

    if (TOLM_IOC_TYPE(code) != TOLM_IOC_MAGIC) {
        ASSERT_HANDLER(__FILE_NAME__, __LINE__);
        r = -TOLM_K_ENOTTY;
        goto out;
    }
    /* The caller receives data: its area must be writable. */
    if ((dir & TOLM_IOC_READ) && !tolm_k_access_ok(TOLM_K_VERIFY_WRITE, arg, size)) {
        ASSERT_HANDLER(__FILE_NAME__, __LINE__);
        r = -TOLM_K_EFAULT;
        goto out;
    }
    /* The caller supplies data: its area must be readable. */
    if ((dir & TOLM_IOC_WRITE) && !tolm_k_access_ok(TOLM_K_VERIFY_READ, arg, size)) {
        ASSERT_HANDLER(__FILE_NAME__, __LINE__);
        r = -TOLM_K_EFAULT;
        goto out;
    }

    switch (code) {
    case TOLM_IOC_NETSTAT_POLL:
        r = ctl_netstat_poll(view, file, arg);
        break;
    case TOLM_IOC_NETINFO:
        r = tolm_ioctl_netinfo(arg);
        break;
    case TOLM_IOC_RESET_STATS:
        r = ctl_reset_stats(arg);
        break;
    default:
        ASSERT_HANDLER(__FILE_NAME__, __LINE__);
        r = -TOLM_K_ENOTTY;
        break;
    }
out:
    tolm_k_up(view->sema);
    return r;
}
