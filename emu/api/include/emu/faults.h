#ifndef EMU_API_FAULTS_H
#define EMU_API_FAULTS_H

// Injected failures: kmalloc returns null as if memory had run out.

#include <string>

namespace emu
{

// The nth kmalloc from now fails (1: the next one); with a module name, the nth of that module's
// (kmalloc of the kernel itself: "kernel"). Several can be armed at once. Each injected failure
// logs "FAULT_INJECTION: forcing a failure." at level 5.
void fail_kmalloc_nth(unsigned long n, const std::string &module = "");
inline void fail_kmalloc_next(const std::string &module = "")
{
    fail_kmalloc_nth(1, module);
}
// Disarms every injection not yet fired.
void clear_kmalloc_failures();
// How many kmalloc calls failed by injection since boot.
unsigned long injected_kmalloc_failures();

} // namespace emu

#endif
