/*
 * Checks user ranges and moves data across the user boundary; the copy and clear calls return the
 * number of bytes left undone, so 0 means success.
 */
#include <linux/uaccess.h>

#include "tolm_kapi.h"

/* Passing this test does not rule out a fault later, so the copy's own result still has to be
   checked. */
int tolm_k_access_ok(int type, const void *addr, unsigned long size)
{
    /* The MIPS range test is the same for both directions. */
    (void)type;
    return access_ok(type, (const void __user *)addr, size);
}

unsigned long tolm_k_copy_to_user(void *to, const void *from, unsigned long n)
{
    return copy_to_user((void __user *)to, from, n);
}

unsigned long tolm_k_copy_from_user(void *to, const void *from, unsigned long n)
{
    return copy_from_user(to, (const void __user *)from, n);
}

unsigned long tolm_k_clear_user(void *to, unsigned long n)
{
    return clear_user((void __user *)to, n);
}
