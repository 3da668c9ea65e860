/*
 * Takes and drops references on the module this code is linked into.
 */
#include <linux/module.h>

#include "tolm_kapi.h"

void tolm_k_module_get(void)
{
    __module_get(THIS_MODULE);
}

void tolm_k_module_put(void)
{
    module_put(THIS_MODULE);
}
