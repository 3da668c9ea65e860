#ifndef EMU_KERNEL_KSYMS_H
#define EMU_KERNEL_KSYMS_H

// The kernel's exported API: the names a module may bind to. A service exports each of its API
// routines next to its definition with KERNEL_EXPORT or KERNEL_EXPORT_GPL; the module loader
// refuses a module with an undefined symbol that is neither here nor exported by a loaded module.

namespace kernel
{

struct KernelSymbol {
    const char *name; // the kernel name, without the link prefix of the printf and string families
    bool gpl_only;
};

// Registers an export; runs at static initialisation of the kernel library.
void ksym_register(const char *name, bool gpl_only);
// The export of that kernel name, or null.
const KernelSymbol *ksym_find(const char *name);

struct KsymRegistrar {
    KsymRegistrar(const char *name, bool gpl_only) { ksym_register(name, gpl_only); }
};

} // namespace kernel

#define KERNEL_EXPORT(sym)     static const ::kernel::KsymRegistrar ksym_export_##sym(#sym, false)
#define KERNEL_EXPORT_GPL(sym) static const ::kernel::KsymRegistrar ksym_export_##sym(#sym, true)

#endif
