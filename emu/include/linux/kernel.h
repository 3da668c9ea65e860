#ifndef _EMU_LINUX_KERNEL_H
#define _EMU_LINUX_KERNEL_H

#include "types.h"

#define KERN_EMERG   "<0>"
#define KERN_ALERT   "<1>"
#define KERN_CRIT    "<2>"
#define KERN_ERR     "<3>"
#define KERN_WARNING "<4>"
#define KERN_NOTICE  "<5>"
#define KERN_INFO    "<6>"
#define KERN_DEBUG   "<7>"
/* The default level, on a line of its own; and text that continues the open line. */
#define KERN_DEFAULT "<d>"
#define KERN_CONT    "<c>"

#define ALIGN(x, a)                     (((x) + (a)-1) & ~((__typeof__(x))(a)-1))
#define ARRAY_SIZE(a)                   (sizeof(a) / sizeof((a)[0]))
#define container_of(ptr, type, member) ((type *)((char *)(ptr)-offsetof(type, member)))

/* The C library's, where the emulated kernel sees them, have the same values. */
#ifndef INT_MAX
#define INT_MAX ((int)(~0U >> 1))
#endif
#ifndef INT_MIN
#define INT_MIN (-INT_MAX - 1)
#endif
#ifndef UINT_MAX
#define UINT_MAX (~0U)
#endif
#ifndef LONG_MAX
#define LONG_MAX ((long)(~0UL >> 1))
#endif
#ifndef ULONG_MAX
#define ULONG_MAX (~0UL)
#endif

typedef __builtin_va_list va_list;
#define va_start(ap, last) __builtin_va_start(ap, last)
#define va_arg(ap, type)   __builtin_va_arg(ap, type)
#define va_end(ap)         __builtin_va_end(ap)
#define va_copy(d, s)      __builtin_va_copy(d, s)

__KERNEL_API_BEGIN

/* The log level comes from a leading "<N>"; a line without one gets the default level. */
int printk(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
int vprintk(const char *fmt, va_list args) __kernel_link(vprintk);

/* The kernel's formatting rules: %p prints the pointer in hex, zero-padded, without "0x". */
int vsnprintf(char *buf, size_t size, const char *fmt, va_list args) __kernel_link(vsnprintf);
/* Like vsnprintf, but returns what was written into buf (0 for size 0). */
int vscnprintf(char *buf, size_t size, const char *fmt, va_list args) __kernel_link(vscnprintf);
int snprintf(char *buf, size_t size, const char *fmt, ...) __kernel_link(snprintf)
    __attribute__((format(printf, 3, 4)));
int scnprintf(char *buf, size_t size, const char *fmt, ...) __kernel_link(scnprintf)
    __attribute__((format(printf, 3, 4)));
int sprintf(char *buf, const char *fmt, ...) __kernel_link(sprintf)
    __attribute__((format(printf, 2, 3)));
int vsprintf(char *buf, const char *fmt, va_list args) __kernel_link(vsprintf);

unsigned long simple_strtoul(const char *cp, char **endp, unsigned int base);
long simple_strtol(const char *cp, char **endp, unsigned int base);

/* Reports a kernel BUG with the caller's location to the log; the run that caused it fails. */
void __kernel_bug(const char *file, int line, const char *what);
#define BUG() __kernel_bug(__FILE__, __LINE__, "BUG")
#define BUG_ON(cond)                                                                               \
    do {                                                                                           \
        if (unlikely(cond))                                                                        \
            __kernel_bug(__FILE__, __LINE__, #cond);                                               \
    } while (0)
void __kernel_warn(const char *file, int line, const char *what);
#define WARN_ON(cond)                                                                              \
    ({                                                                                             \
        int __c = !!(cond);                                                                        \
        if (unlikely(__c))                                                                         \
            __kernel_warn(__FILE__, __LINE__, #cond);                                              \
        __c;                                                                                       \
    })

__KERNEL_API_END

#endif
