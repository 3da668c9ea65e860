#ifndef _EMU_LINUX_KALLSYMS_H
#define _EMU_LINUX_KALLSYMS_H

#include "types.h"

#define KSYM_NAME_LEN 128

__KERNEL_API_BEGIN

struct module;

/*
 * Calls fn(data, name, module, address) for each symbol of the kernel's own code that kallsyms
 * knows, until fn returns non-zero, and returns what it returned last (0 after the last symbol).
 */
int kallsyms_on_each_symbol(int (*fn)(void *, const char *, struct module *, unsigned long),
                            void *data);

__KERNEL_API_END

#endif
