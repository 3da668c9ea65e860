#ifndef EMU_KERNEL_CALLER_MODULE_H
#define EMU_KERNEL_CALLER_MODULE_H

// Which loaded module a piece of code belongs to, so that registrations can name the module that
// made them (the loader reports what a module left behind at unload) and fault sweeps can count a
// module's own points. The loader keeps a table of the address range each module is mapped at;
// the lookup asks nothing of the host's dynamic linker.

#include <cstdint>

namespace kernel
{

struct module;

// The module whose code contains code (as __builtin_return_address(0) of an API routine gives it),
// or null for code of the kernel itself or of the host program.
const struct module *module_of_code(const void *code);

// The loader's side: mod is mapped at [start, end) from now on, until it is removed (before its
// object is unmapped).
void module_code_add(const struct module *mod, std::uintptr_t start, std::uintptr_t end);
void module_code_remove(const struct module *mod);

} // namespace kernel

#endif
