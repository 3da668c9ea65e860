/*
 * Turns a module's own entry functions into the fixed names the loader calls. The section markers
 * expand to nothing, so marked code and data stay in their ordinary sections.
 */
#ifndef _EMU_LINUX_INIT_H
#define _EMU_LINUX_INIT_H

#include "compiler.h"

#define __init
#define __exit
#define __initdata
#define __exitdata

/* For modules that name their entries otherwise; the loader calls init_module and cleanup_module.
 */
#define module_init(fn)                                                                            \
    __KERNEL_C_LINKAGE __attribute__((visibility("default"))) int init_module(void)                \
    {                                                                                              \
        return fn();                                                                               \
    }
/* C linkage and default visibility keep the name findable from outside the module. Use it once per
   module: a second use would define cleanup_module again. */
#define module_exit(fn)                                                                            \
    __KERNEL_C_LINKAGE __attribute__((visibility("default"))) void cleanup_module(void)            \
    {                                                                                              \
        fn();                                                                                      \
    }

#endif
