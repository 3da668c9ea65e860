/*
 * Forwards to malloc and free, so heap_free of null does nothing.
 */
#include "host/heap.h"

#include <cstdlib>

namespace kernel::host
{

void *heap_alloc(std::size_t size)
{
    return std::malloc(size);
}

void heap_free(void *block)
{
    std::free(block);
}

} // namespace kernel::host
