/*
 * Loading the module runs tolm_probe_attach and passes on its result; unloading runs
 * tolm_probe_detach.
 */
#include <linux/module.h>

#include "tolm_probe.h"

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("makes /proc/tolm_probe of tolm_probe.ko at load, removes it at unload");

int init_module(void)
{
    return tolm_probe_attach();
}

void cleanup_module(void)
{
    tolm_probe_detach();
}
