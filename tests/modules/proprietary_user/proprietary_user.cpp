/*
 * A proprietary module that may use exporter_value, because that export is not GPL-only.
 */
#include <linux/kernel.h>
#include <linux/module.h>

MODULE_LICENSE("Proprietary");

extern "C" int exporter_value(void);

int init_module(void)
{
    printk(KERN_INFO "proprietary_user: %d\n", exporter_value());
    return 0;
}

void cleanup_module(void) {}
