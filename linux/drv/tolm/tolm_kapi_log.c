/*
 * Forwards printf-style calls to the kernel's log and formatters, packing variable arguments into
 * a va_list where needed.
 */
#include <linux/kernel.h>

#include "tolm_kapi.h"

int tolm_k_printk(const char *fmt, ...)
{
    va_list args;
    int n;

    va_start(args, fmt);
    n = vprintk(fmt, args);
    va_end(args);
    return n;
}

int tolm_k_vsnprintf(char *buf, tolm_size_t size, const char *fmt, tolm_va_list args)
{
    return vsnprintf(buf, size, fmt, args);
}

/* Returns the length of the full text, which exceeds what buf holds when size cut it. */
int tolm_k_snprintf(char *buf, tolm_size_t size, const char *fmt, ...)
{
    va_list args;
    int n;

    va_start(args, fmt);
    n = vsnprintf(buf, size, fmt, args);
    va_end(args);
    return n;
}
