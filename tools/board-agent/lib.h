#ifndef BOARD_AGENT_LIB_H
#define BOARD_AGENT_LIB_H

/* The few memory and string functions the agent needs (it has no C library); the compiler may
 * call memcpy, memmove and memset itself. And the reading of a small file whole. */

#include <stdbool.h>
#include <stddef.h>

void *memcpy(void *dst, const void *src, size_t n);
void *memmove(void *dst, const void *src, size_t n);
void *memset(void *dst, int c, size_t n);
int memcmp(const void *a, const void *b, size_t n);
size_t strlen(const char *s);
int strcmp(const char *a, const char *b);
int strncmp(const char *a, const char *b, size_t n);
char *strchr(const char *s, int c);

static inline bool str_eq(const char *a, const char *b)
{
    return strcmp(a, b) == 0;
}
static inline bool starts_with(const char *s, const char *prefix)
{
    return strncmp(s, prefix, strlen(prefix)) == 0;
}
/* Copies at most cap - 1 bytes and ends the copy; false when src did not fit. */
bool copy_string(char *dst, size_t cap, const char *src);

/* At most cap - 1 bytes of the file at path into buf, ended by a NUL: the bytes read, or minus
 * the error number. */
long read_small_file(const char *path, char *buf, size_t cap);

#endif
