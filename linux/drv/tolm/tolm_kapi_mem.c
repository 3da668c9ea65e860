/*
 * Passes allocation and release straight to the kernel's slab allocator.
 */
#include <linux/slab.h>

#include "tolm_kapi.h"

void *tolm_k_kmalloc(tolm_size_t size, unsigned int gfp)
{
    return kmalloc(size, gfp);
}

void tolm_k_kfree(const void *block)
{
    kfree(block);
}
