#include "numbers.h"

static int digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 99;
}

bool parse_integer(const char *text, long long *value, long long min, long long max)
{
    const char *p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    unsigned base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit_value(p[2]) < 16) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        base = 8;
    }
    if (digit_value(*p) >= (int)base)
        return false;
    /* Every range asked for lies within +-2^59: a longer number is out of it. The bound is checked
     * without a 64-bit division, for which the runner has no runtime library. */
    unsigned long long magnitude = 0;
    for (; *p; p++) {
        int d = digit_value(*p);
        if (d >= (int)base)
            return false;
        if (magnitude >> 59)
            return false;
        magnitude = magnitude * base + (unsigned)d;
    }
    long long v = negative ? -(long long)magnitude : (long long)magnitude;
    if (v < min || v > max)
        return false;
    *value = v;
    return true;
}

bool parse_u32(const char *text, uint32_t *value)
{
    long long v = 0;
    if (!parse_integer(text, &v, -2147483648ll, 4294967295ll))
        return false;
    *value = (uint32_t)v;
    return true;
}
