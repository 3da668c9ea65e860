/*
 * Declares the kernel's string routines for emulated code. The str functions each carry
 * __kernel_link with their own name, while the four mem functions are declared plainly.
 */
#ifndef _EMU_LINUX_STRING_H
#define _EMU_LINUX_STRING_H

#include "types.h"

__KERNEL_API_BEGIN

size_t strlen(const char *s) __kernel_link(strlen);
size_t strnlen(const char *s, size_t count) __kernel_link(strnlen);
char *strcpy(char *dest, const char *src) __kernel_link(strcpy);
/* When src has count or more characters, dest gets no terminator. */
char *strncpy(char *dest, const char *src, size_t count) __kernel_link(strncpy);
/* Returns strlen(src), so a result of size or more means the copy was cut: "abcdef" into size 4
   stores "abc" and returns 6. */
size_t strlcpy(char *dest, const char *src, size_t size) __kernel_link(strlcpy);
char *strcat(char *dest, const char *src) __kernel_link(strcat);
char *strncat(char *dest, const char *src, size_t count) __kernel_link(strncat);
/* Here count is the whole size of dest, not the room left as in strncat. */
size_t strlcat(char *dest, const char *src, size_t count) __kernel_link(strlcat);
int strcmp(const char *a, const char *b) __kernel_link(strcmp);
int strncmp(const char *a, const char *b, size_t count) __kernel_link(strncmp);
char *strchr(const char *s, int c) __kernel_link(strchr);

/* The compiler may emit calls to these for structure copies; their semantics are the C library's.
 */
void *memcpy(void *dest, const void *src, size_t count);
/* Unlike memcpy, this one allows overlapping ranges. */
void *memmove(void *dest, const void *src, size_t count);
void *memset(void *s, int c, size_t count);
int memcmp(const void *a, const void *b, size_t count);

__KERNEL_API_END

#endif
