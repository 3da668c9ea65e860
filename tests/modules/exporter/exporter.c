/*
 * Exports two constants, 41 to any module and 42 only to GPL-compatible ones.
 */
#include <linux/module.h>

MODULE_LICENSE("GPL");

int exporter_value(void)
{
    return 41;
}
EXPORT_SYMBOL(exporter_value);

int exporter_gpl_value(void)
{
    return 42;
}
EXPORT_SYMBOL_GPL(exporter_gpl_value);

int init_module(void)
{
    return 0;
}
void cleanup_module(void) {}
