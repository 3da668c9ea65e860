#ifndef EMU_KERNEL_KERNEL_KALLSYMS_H
#define EMU_KERNEL_KERNEL_KALLSYMS_H

// The kernel's symbol table, as kallsyms keeps it: the kernel routines that modules may find at
// run time although they are not exported (kallsyms_on_each_symbol), and the name of the function
// that holds any piece of code, the kernel's or a module's.

#include <cstdint>
#include <string>

namespace kernel
{

struct CodeSymbol {
    std::string module;   // the module's name, "vmlinux" for the kernel's own code
    std::string function; // its name without namespaces or parameters, or "" when unknown
    std::uint64_t offset; // from the function's start (from the object's when it is unknown)
};

// Where code lies, from the symbol table of the object it belongs to.
CodeSymbol symbol_of(const void *code);

// Adds a routine of the kernel to the table kallsyms_on_each_symbol walks; at static
// initialisation of the kernel library.
void kallsyms_register(const char *name, const void *address);

struct KallsymsRegistrar {
    KallsymsRegistrar(const char *name, const void *address) { kallsyms_register(name, address); }
};

} // namespace kernel

#define KALLSYMS_ENTRY(sym)                                                                        \
    static const ::kernel::KallsymsRegistrar kallsyms_entry_##sym(                                 \
        #sym, reinterpret_cast<const void *>(&sym))

#endif
