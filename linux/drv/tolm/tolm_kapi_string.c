/*
 * Hands string and memory calls to the kernel's own routines, results unchanged.
 */
#include <linux/string.h>

#include "tolm_kapi.h"

void *tolm_k_memcpy(void *dst, const void *src, tolm_size_t n)
{
    return memcpy(dst, src, n);
}

void *tolm_k_memset(void *dst, int c, tolm_size_t n)
{
    return memset(dst, c, n);
}

tolm_size_t tolm_k_strlen(const char *s)
{
    return strlen(s);
}

int tolm_k_strcmp(const char *a, const char *b)
{
    return strcmp(a, b);
}

/* Returns the length of src, so a result of size or more means the copy was cut. */
tolm_size_t tolm_k_strlcpy(char *dst, const char *src, tolm_size_t size)
{
    return strlcpy(dst, src, size);
}

/* size is the whole buffer of dst, not the room left in it. */
tolm_size_t tolm_k_strlcat(char *dst, const char *src, tolm_size_t size)
{
    return strlcat(dst, src, size);
}
