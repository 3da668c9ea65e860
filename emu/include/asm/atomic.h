/*
 * Provides an integer counter whose updates are each a separate load and store. The inc and dec
 * forms go through add and sub, and the forms that return a result read the counter again after
 * changing it, which gives the new value only because nothing runs in between.
 */
#ifndef _EMU_ASM_ATOMIC_H
#define _EMU_ASM_ATOMIC_H

#include "../linux/types.h"

__KERNEL_API_BEGIN

typedef struct {
    volatile int counter;
} atomic_t;

#define ATOMIC_INIT(i)                                                                             \
    {                                                                                              \
        (i)                                                                                        \
    }

/* One CPU without preemption: a plain read-modify-write of an aligned word cannot be interleaved.
 */
static inline int atomic_read(const atomic_t *v)
{
    return v->counter;
}
static inline void atomic_set(atomic_t *v, int i)
{
    v->counter = i;
}
static inline void atomic_add(int i, atomic_t *v)
{
    v->counter = v->counter + i;
}
static inline void atomic_sub(int i, atomic_t *v)
{
    v->counter = v->counter - i;
}
static inline void atomic_inc(atomic_t *v)
{
    atomic_add(1, v);
}
static inline void atomic_dec(atomic_t *v)
{
    atomic_sub(1, v);
}
static inline int atomic_dec_return(atomic_t *v)
{
    atomic_dec(v);
    return v->counter;
}
/* True only when this call brings the count to 0: from 1 it returns 1, from 2 it returns 0. */
static inline int atomic_dec_and_test(atomic_t *v)
{
    return atomic_dec_return(v) == 0;
}
static inline int atomic_inc_return(atomic_t *v)
{
    atomic_inc(v);
    return v->counter;
}

__KERNEL_API_END

#endif
