#ifndef _EMU_LINUX_STDDEF_H
#define _EMU_LINUX_STDDEF_H

/* The C library's, where the emulated kernel sees them, mean the same. */
#ifndef NULL
#ifdef __cplusplus
#define NULL nullptr
#else
#define NULL ((void *)0)
#endif
#endif

#ifndef offsetof
#define offsetof(type, member) __builtin_offsetof(type, member)
#endif

#endif
