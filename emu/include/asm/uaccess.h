#ifndef _EMU_ASM_UACCESS_H
#define _EMU_ASM_UACCESS_H

#include "../linux/types.h"
#include "../linux/errno.h"

#define VERIFY_READ  0
#define VERIFY_WRITE 1

/* MIPS32: user addresses have bit 31 clear. */
#define USER_DS   0x80000000UL
#define KERNEL_DS 0xffffffffUL

__KERNEL_API_BEGIN

/*
 * Passes when addr, addr + size and size all lie below the current task's address limit
 * (the MIPS32 test: none of them has bit 31 set for a user task).
 */
int __access_ok(unsigned long addr, unsigned long size);

/* Copy until the first unmapped or protected byte; the result is the number of bytes not copied. */
unsigned long copy_to_user(void __user *to, const void *from, unsigned long n);
unsigned long copy_from_user(void *to, const void __user *from, unsigned long n);
unsigned long clear_user(void __user *to, unsigned long n);
long strncpy_from_user(char *dst, const char __user *src, long count);

__KERNEL_API_END

#define access_ok(type, addr, size) __access_ok((unsigned long)(addr), (unsigned long)(size))

#define get_user(x, ptr)                                                                           \
    ({                                                                                             \
        __typeof__(*(ptr)) __v;                                                                    \
        int __e = copy_from_user(&__v, (ptr), sizeof(__v)) ? -EFAULT : 0;                          \
        (x) = __e ? 0 : __v;                                                                       \
        __e;                                                                                       \
    })
#define put_user(x, ptr)                                                                           \
    ({                                                                                             \
        __typeof__(*(ptr)) __v = (x);                                                              \
        copy_to_user((ptr), &__v, sizeof(__v)) ? -EFAULT : 0;                                      \
    })

#endif
