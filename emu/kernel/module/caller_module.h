#ifndef EMU_KERNEL_CALLER_MODULE_H
#define EMU_KERNEL_CALLER_MODULE_H

// Which loaded module a piece of code belongs to, so that registrations can name the module that
// made them (the loader reports what a module left behind at unload).

namespace kernel
{

struct module;

// The module whose code contains code (as __builtin_return_address(0) of an API routine gives it),
// or null for code of the kernel itself or of the host program.
const struct module *module_of_code(const void *code);

} // namespace kernel

#endif
