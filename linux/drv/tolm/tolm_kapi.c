#include <asm/atomic.h>
#include <linux/string.h>

#include "tolm_kapi.h"

/* An atomic_t is one int word, so a counter word of a record can be operated on in place. */
static atomic_t *tolm_k_atomic(tolm_s32 *counter)
{
    return (atomic_t *)counter;
}

void tolm_k_atomic_add(int i, tolm_s32 *counter)
{
    atomic_add(i, tolm_k_atomic(counter));
}

void tolm_k_atomic_sub(int i, tolm_s32 *counter)
{
    atomic_sub(i, tolm_k_atomic(counter));
}

int tolm_k_atomic_read(const tolm_s32 *counter)
{
    return atomic_read((const atomic_t *)counter);
}

void *tolm_k_memcpy(void *dst, const void *src, tolm_size_t n)
{
    return memcpy(dst, src, n);
}
