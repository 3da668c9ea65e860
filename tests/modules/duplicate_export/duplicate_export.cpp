/*
 * Exports exporter_value, a symbol name that exporter.c also exports.
 */
#include <linux/module.h>

MODULE_LICENSE("GPL");

extern "C" int exporter_value(void)
{
    return 0;
}
EXPORT_SYMBOL(exporter_value);

int init_module(void)
{
    return 0;
}
void cleanup_module(void) {}
