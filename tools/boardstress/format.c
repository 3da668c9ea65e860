#include "format.h"

#include <stdbool.h>
#include <stdint.h>

#include "lib.h"

struct sink {
    char *buf;
    size_t cap;
    size_t len;
};

static void put(struct sink *s, char c)
{
    if (s->len + 1 < s->cap)
        s->buf[s->len] = c;
    s->len++;
}

static void put_padded(struct sink *s, const char *text, size_t n, int width, bool left, char pad)
{
    size_t fill = width > 0 && (size_t)width > n ? (size_t)width - n : 0;
    if (!left)
        while (fill--)
            put(s, pad);
    for (size_t i = 0; i < n; i++)
        put(s, text[i]);
    if (left)
        while (fill--)
            put(s, ' ');
}

/* Divides *v by base (at most 16) and returns the remainder, in 32-bit steps: the stress has no
 * runtime library for a 64-bit division. */
static unsigned divide(uint64_t *v, unsigned base)
{
    uint32_t hi = (uint32_t)(*v >> 32), lo = (uint32_t)*v;
    uint32_t q_hi = hi / base, r = hi % base;
    uint32_t mid = (r << 16) | (lo >> 16);
    uint32_t q_mid = mid / base;
    r = mid % base;
    uint32_t low = (r << 16) | (lo & 0xffff);
    uint32_t q_low = low / base;
    *v = ((uint64_t)q_hi << 32) | ((uint64_t)q_mid << 16) | q_low;
    return low % base;
}

static void put_number(struct sink *s, uint64_t value, bool negative, unsigned base, int width,
                       bool left, bool zero, bool alternate)
{
    char digits[32];
    size_t n = 0;
    do {
        unsigned d = divide(&value, base);
        digits[n++] = (char)(d < 10 ? '0' + d : 'a' + d - 10);
    } while (value);
    char text[40];
    size_t len = 0;
    if (negative)
        text[len++] = '-';
    if (alternate && base == 16 && !(n == 1 && digits[0] == '0')) {
        text[len++] = '0';
        text[len++] = 'x';
    }
    if (alternate && base == 8 && digits[n - 1] != '0')
        text[len++] = '0';
    size_t prefix = len;
    while (n)
        text[len++] = digits[--n];
    if (zero && !left && width > 0 && (size_t)width > len) {
        /* Zeros go between the sign or prefix and the digits. */
        for (size_t i = 0; i < prefix; i++)
            put(s, text[i]);
        put_padded(s, text + prefix, len - prefix, width - (int)prefix, false, '0');
        return;
    }
    put_padded(s, text, len, width, left, ' ');
}

size_t vformat(char *buf, size_t cap, const char *fmt, va_list ap)
{
    struct sink s = {buf, cap, 0};
    for (const char *p = fmt; *p; p++) {
        if (*p != '%') {
            put(&s, *p);
            continue;
        }
        p++;
        bool left = false, zero = false, alternate = false;
        for (;; p++) {
            if (*p == '-')
                left = true;
            else if (*p == '0')
                zero = true;
            else if (*p == '#')
                alternate = true;
            else
                break;
        }
        int width = 0;
        if (*p == '*') {
            width = va_arg(ap, int);
            p++;
        }
        while (*p >= '0' && *p <= '9')
            width = width * 10 + (*p++ - '0');
        int longs = 0;
        bool size = false;
        while (*p == 'l')
            longs++, p++;
        if (*p == 'z')
            size = true, p++;
        switch (*p) {
        case 'd':
        case 'i': {
            int64_t v = longs >= 2           ? va_arg(ap, long long)
                        : longs == 1 || size ? va_arg(ap, long)
                                             : va_arg(ap, int);
            uint64_t magnitude = v < 0 ? (uint64_t)0 - (uint64_t)v : (uint64_t)v;
            put_number(&s, magnitude, v < 0, 10, width, left, zero, false);
            break;
        }
        case 'u':
        case 'x':
        case 'o': {
            uint64_t v = longs >= 2           ? va_arg(ap, unsigned long long)
                         : longs == 1 || size ? va_arg(ap, unsigned long)
                                              : va_arg(ap, unsigned);
            unsigned base = *p == 'u' ? 10 : *p == 'x' ? 16 : 8;
            put_number(&s, v, false, base, width, left, zero, alternate);
            break;
        }
        case 'c': {
            char c = (char)va_arg(ap, int);
            put_padded(&s, &c, 1, width, left, ' ');
            break;
        }
        case 's': {
            const char *text = va_arg(ap, const char *);
            if (!text)
                text = "(null)";
            put_padded(&s, text, strlen(text), width, left, ' ');
            break;
        }
        case '%':
            put(&s, '%');
            break;
        default:
            put(&s, '%');
            if (*p)
                put(&s, *p);
            else
                p--;
        }
    }
    if (cap > 0)
        buf[s.len < cap ? s.len : cap - 1] = '\0';
    return s.len;
}

size_t format(char *buf, size_t cap, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    size_t n = vformat(buf, cap, fmt, ap);
    va_end(ap);
    return n;
}
