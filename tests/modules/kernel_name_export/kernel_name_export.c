/*
 * Exports its own strlen, a name the kernel itself provides.
 */
#include <linux/module.h>

MODULE_LICENSE("GPL");

size_t strlen(const char *s)
{
    size_t n = 0;

    while (s[n])
        n++;
    return n;
}
EXPORT_SYMBOL(strlen);
