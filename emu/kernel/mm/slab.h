#ifndef EMU_KERNEL_SLAB_H
#define EMU_KERNEL_SLAB_H

// The kernel heap's accounting: every live kmalloc block with the module that asked for it (null:
// the kernel itself), for the loader's leak report at unload.

#include <cstddef>
#include <string>
#include <vector>

namespace kernel
{

struct module;

struct SlabBlock {
    const void *block;
    std::size_t size; // what was asked for
};

std::size_t slab_live_blocks(const struct module *owner);
// The owner's live blocks, oldest first.
std::vector<SlabBlock> slab_blocks(const struct module *owner);
// Frees the owner's live blocks (after the leak report); returns how many there were.
std::size_t slab_free_all(const struct module *owner);
// At boot: disarms injected failures; blocks left from before stay live but belong to no owner
// of this boot.
void slab_reset();

// Injected kmalloc failures (emu/faults.h): the nth kmalloc from now fails, of the named module
// only unless the name is ""; "kernel" names the kernel's own.
void slab_fail_nth(unsigned long n, const std::string &module);
void slab_clear_failures();
unsigned long slab_injected_failures();

} // namespace kernel

#endif
