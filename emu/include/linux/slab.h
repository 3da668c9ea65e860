#ifndef _EMU_LINUX_SLAB_H
#define _EMU_LINUX_SLAB_H

#include "types.h"
#include "gfp.h"

__KERNEL_API_BEGIN

/*
 * Blocks are counted against the module that asked for them; a module unloaded with live blocks is
 * reported. GFP_KERNEL may sleep, so it is a BUG in timer context or with interrupts disabled.
 */
void *__kmalloc_owned(size_t size, gfp_t flags, const void *caller_module);
void kfree(const void *block);
size_t ksize(const void *block);

__KERNEL_API_END

#ifdef MODULE
struct module;
__KERNEL_API_BEGIN
extern struct module __this_module;
__KERNEL_API_END
#define __KMALLOC_OWNER (&__this_module)
#else
#define __KMALLOC_OWNER NULL
#endif

#define kmalloc(size, flags) __kmalloc_owned(size, flags, __KMALLOC_OWNER)
#define kzalloc(size, flags) __kmalloc_owned(size, (flags) | __GFP_ZERO, __KMALLOC_OWNER)

#endif
