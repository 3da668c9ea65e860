#ifndef EMU_KERNEL_MODULE_PARAMS_H
#define EMU_KERNEL_MODULE_PARAMS_H

// Setting a module's parameters from its load command line, as the kernel's argument parser does:
// "name=value" words apart by spaces, a value in double quotes may hold spaces, '-' and '_' are the
// same in names, integers as simple_strtol reads them with base 0 (decimal, 0x hex, leading-0
// octal, a leading '-') at the board's word size.

#include <cstddef>
#include <span>

#include "linux/moduleparam.h"

namespace kernel
{

// 0 when every word set its parameter; else the error of the first refused word (-ENOENT for an
// unknown name, -EINVAL for a bad value, -ENOSPC for a string that is too long), after the kernel's
// message. args is cut up in place, and string parameters point into it: keep it as long as the
// module.
int parse_module_args(const char *module_name, char *args,
                      std::span<const struct kernel_param *const> params);

} // namespace kernel

#endif
