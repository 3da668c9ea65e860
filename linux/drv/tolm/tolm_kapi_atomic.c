#include <asm/atomic.h>

#include "tolm_kapi.h"

/* An atomic_t is one int word, so a counter word of a record is operated on in place. */
_Static_assert(sizeof(atomic_t) == sizeof(tolm_s32), "atomic_t is one 32-bit word");

void tolm_k_atomic_add(int i, tolm_s32 *counter)
{
    atomic_add(i, (atomic_t *)counter);
}

void tolm_k_atomic_sub(int i, tolm_s32 *counter)
{
    atomic_sub(i, (atomic_t *)counter);
}
