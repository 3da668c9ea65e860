#ifndef _EMU_LINUX_STDDEF_H
#define _EMU_LINUX_STDDEF_H

#undef NULL
#ifdef __cplusplus
#define NULL nullptr
#else
#define NULL ((void *)0)
#endif

#undef offsetof
#define offsetof(type, member) __builtin_offsetof(type, member)

#endif
