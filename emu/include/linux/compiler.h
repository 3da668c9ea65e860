#ifndef _EMU_LINUX_COMPILER_H
#define _EMU_LINUX_COMPILER_H

/*
 * Inside the emulated kernel (host C++, not a module) the C++ library brings in C library headers
 * whose names this API defines with the board's values; the host layer takes them in first and
 * drops those names, whatever the order of a file's includes.
 */
#if defined(__cplusplus) && !defined(MODULE)
#include "../../kernel/host/libc_names.h"
#endif

#define __user
#define __iomem
#define __force
#define __must_check __attribute__((warn_unused_result))
#ifndef __always_inline
#define __always_inline inline __attribute__((always_inline))
#endif
#define __used       __attribute__((used))
#define __section(s) __attribute__((section(s)))
#define likely(x)    __builtin_expect(!!(x), 1)
#define unlikely(x)  __builtin_expect(!!(x), 0)
#define barrier()    __asm__ __volatile__("" : : : "memory")

/*
 * Every kernel API has C linkage, so C code of the board links against it unchanged. Inside the
 * emulated kernel itself (host C++, not a module) the API's types live in namespace kernel, away
 * from the C library's types of the same names (timespec, dev_t ...). A header includes what it
 * needs before its __KERNEL_API_BEGIN.
 */
#if defined(__cplusplus) && !defined(MODULE)
#define __KERNEL_API_BEGIN                                                                         \
    namespace kernel                                                                               \
    {                                                                                              \
    extern "C" {
#define __KERNEL_API_END                                                                           \
    }                                                                                              \
    }
#elif defined(__cplusplus)
#define __KERNEL_API_BEGIN extern "C" {
#define __KERNEL_API_END   }
#else
#define __KERNEL_API_BEGIN
#define __KERNEL_API_END
#endif

/* C linkage for one declaration at file scope of a module (exports, parameters, entries). */
#ifdef __cplusplus
#define __KERNEL_C_LINKAGE extern "C"
#else
#define __KERNEL_C_LINKAGE
#endif

/*
 * Kernel routines that share a name with the C library (the printf and string families) are linked
 * under a name of their own, so a module always reaches the kernel's version and host code never
 * does. The module loader shows them under their kernel name.
 */
#define __KERNEL_LINK_PREFIX "__kapi_"
#define __kernel_link(name)  __asm__(__KERNEL_LINK_PREFIX #name)

#endif
