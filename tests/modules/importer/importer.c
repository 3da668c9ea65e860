/*
 * Logs the two values exported by exporter, 41 and 42, so exporter must be loaded first.
 */
#include <linux/kernel.h>
#include <linux/module.h>

MODULE_LICENSE("GPL v2");

extern int exporter_value(void);
extern int exporter_gpl_value(void);

int init_module(void)
{
    printk(KERN_INFO "importer: %d %d %s\n", exporter_value(), exporter_gpl_value(),
           THIS_MODULE->name);
    return 0;
}

void cleanup_module(void) {}
