/*
 * Loads only if a sprintf it declares itself formats the buffer's address.
 */
#include <linux/module.h>

MODULE_LICENSE("GPL");

int sprintf(char *buf, const char *fmt, ...);

static char text[32];

int init_module(void)
{
    return sprintf(text, "%p", (void *)text) > 0 ? 0 : -1;
}

void cleanup_module(void) {}
