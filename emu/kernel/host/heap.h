#ifndef EMU_KERNEL_HOST_HEAP_H
#define EMU_KERNEL_HOST_HEAP_H

// The host's heap, under the kernel's allocator.

#include <cstddef>

namespace kernel::host
{

// A block of size bytes, or null when the host has no memory left.
void *heap_alloc(std::size_t size);
void heap_free(void *block);

} // namespace kernel::host

#endif
