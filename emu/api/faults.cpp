#include <emu/faults.h>
#include "mm/slab.h"

namespace emu
{

void fail_kmalloc_nth(unsigned long n, const std::string &module)
{
    kernel::slab_fail_nth(n, module);
}

void clear_kmalloc_failures()
{
    kernel::slab_clear_failures();
}

unsigned long injected_kmalloc_failures()
{
    return kernel::slab_injected_failures();
}

} // namespace emu
