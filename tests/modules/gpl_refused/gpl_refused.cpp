/*
 * Needs exporter_gpl_value, a GPL-only export, under a proprietary licence, so it does not
 * resolve.
 */
#include <linux/time.h>
#include <linux/module.h>

MODULE_LICENSE("Proprietary");

extern "C" int exporter_gpl_value(void);

int init_module(void)
{
    struct timespec now;
    ktime_get_ts(&now);
    return exporter_gpl_value() - 42;
}

void cleanup_module(void) {}
