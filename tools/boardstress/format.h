#ifndef BOARDSTRESS_FORMAT_H
#define BOARDSTRESS_FORMAT_H

/* printf-style formatting into a buffer: %d %i %u %x %o %c %s %% with the flags '-', '0' and '#',
 * a width (or '*') and the lengths l, ll and z. */

#include <stdarg.h>
#include <stddef.h>

/* Writes at most cap - 1 characters and a terminating NUL; returns the length the whole text
 * needs. */
size_t vformat(char *buf, size_t cap, const char *fmt, va_list ap);
size_t format(char *buf, size_t cap, const char *fmt, ...) __attribute__((format(printf, 3, 4)));

#endif
