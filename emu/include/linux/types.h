/*
 * Gives emulated code the kernel's integer names, taking size_t and ssize_t from the compiler's
 * own types so that they fit the target.
 */
#ifndef _EMU_LINUX_TYPES_H
#define _EMU_LINUX_TYPES_H

#include "stddef.h"
#include "compiler.h"

__KERNEL_API_BEGIN

typedef signed char s8;
typedef unsigned char u8;
typedef signed short s16;
typedef unsigned short u16;
typedef signed int s32;
typedef unsigned int u32;
typedef signed long long s64;
typedef unsigned long long u64;

typedef s8 __s8;
typedef u8 __u8;
typedef s16 __s16;
typedef u16 __u16;
typedef s32 __s32;
typedef u32 __u32;
typedef s64 __s64;
typedef u64 __u64;

/* Values in network byte order. */
typedef __u16 __be16;
/* A plain alias of __u32: the compiler does not notice a missing byte swap. */
typedef __u32 __be32;

typedef __SIZE_TYPE__ size_t;
typedef __PTRDIFF_TYPE__ ssize_t;
typedef long off_t;
typedef long long loff_t;
typedef u32 dev_t;
typedef unsigned short umode_t;
typedef unsigned int mode_t;
typedef int pid_t;
typedef unsigned int gfp_t;
typedef long time_t;
typedef long suseconds_t;
typedef unsigned long uintptr_t;

#ifndef __cplusplus
/* C++ has bool, true and false built in, so only C needs these. */
typedef _Bool bool;
#define true 1
#define false 0
#endif

/* Defined here so that a structure can embed a list link without including list.h. */
struct list_head {
    struct list_head *next, *prev;
};

__KERNEL_API_END

#endif
