#include "kernel/debug.h"
#include "kernel/ksyms.h"
#include "linux/string.h"

// The kernel's string routines, linked under names of their own (linux/compiler.h). memcpy,
// memmove, memset and memcmp are the C library's: the compiler emits calls to them anyway.

namespace kernel
{

extern "C" {

size_t strlen(const char *s)
{
    const char *p = s;
    while (*p)
        p++;
    return static_cast<size_t>(p - s);
}
KERNEL_EXPORT(strlen);

size_t strnlen(const char *s, size_t count)
{
    size_t n = 0;
    while (n < count && s[n])
        n++;
    return n;
}
KERNEL_EXPORT(strnlen);

char *strcpy(char *dest, const char *src)
{
    char *d = dest;
    while ((*d++ = *src++) != '\0') {
    }
    return dest;
}
KERNEL_EXPORT(strcpy);

// Pads with zeros up to count, and leaves dest unterminated when src is count long or longer.
char *strncpy(char *dest, const char *src, size_t count)
{
    size_t i = 0;
    for (; i < count && src[i]; i++)
        dest[i] = src[i];
    for (; i < count; i++)
        dest[i] = '\0';
    return dest;
}
KERNEL_EXPORT(strncpy);

size_t strlcpy(char *dest, const char *src, size_t size)
{
    size_t len = strlen(src);
    if (size) {
        size_t n = len >= size ? size - 1 : len;
        for (size_t i = 0; i < n; i++)
            dest[i] = src[i];
        dest[n] = '\0';
    }
    return len;
}
KERNEL_EXPORT(strlcpy);

char *strcat(char *dest, const char *src)
{
    strcpy(dest + strlen(dest), src);
    return dest;
}
KERNEL_EXPORT(strcat);

// Appends at most count characters and always terminates.
char *strncat(char *dest, const char *src, size_t count)
{
    char *d = dest + strlen(dest);
    while (count-- && *src)
        *d++ = *src++;
    *d = '\0';
    return dest;
}
KERNEL_EXPORT(strncat);

size_t strlcat(char *dest, const char *src, size_t count)
{
    size_t dsize = strlen(dest);
    size_t len = strlen(src);
    size_t res = dsize + len;
    if (dsize >= count) {
        // The destination does not even fit its own buffer.
        report_bug("kernel BUG: strlcat into a buffer of %zu already holding %zu characters", count,
                   dsize);
        return res;
    }
    dest += dsize;
    count -= dsize;
    if (len >= count)
        len = count - 1;
    for (size_t i = 0; i < len; i++)
        dest[i] = src[i];
    dest[len] = '\0';
    return res;
}
KERNEL_EXPORT(strlcat);

int strcmp(const char *a, const char *b)
{
    for (;; a++, b++) {
        int d = static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
        if (d || !*a)
            return d;
    }
}
KERNEL_EXPORT(strcmp);

int strncmp(const char *a, const char *b, size_t count)
{
    for (; count; count--, a++, b++) {
        int d = static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
        if (d || !*a)
            return d;
    }
    return 0;
}
KERNEL_EXPORT(strncmp);

char *strchr(const char *s, int c)
{
    for (; *s != static_cast<char>(c); s++)
        if (!*s)
            return nullptr;
    return const_cast<char *>(s);
}
KERNEL_EXPORT(strchr);

} // extern "C"

KERNEL_EXPORT(memcpy);
KERNEL_EXPORT(memmove);
KERNEL_EXPORT(memset);
KERNEL_EXPORT(memcmp);

} // namespace kernel
