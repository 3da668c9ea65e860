#ifndef EMU_KERNEL_HOST_DEMANGLE_H
#define EMU_KERNEL_HOST_DEMANGLE_H

// The C++ runtime's names of the kernel's own symbols, which the compiler mangles.

#include <string>

namespace kernel::host
{

// "_ZN6kernel15process_timeoutEm" -> "kernel::process_timeout(unsigned long)"; a name that is not
// mangled comes back as it is.
std::string demangle(const std::string &symbol);

} // namespace kernel::host

#endif
