#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host/heap.h"
#include "kernel/debug.h"
#include "kernel/fault_points.h"
#include "kernel/ksyms.h"
#include "mm/slab.h"
#include "linux/kernel.h"
#include "linux/module.h"
#include "linux/slab.h"
#include "linux/string.h"

namespace kernel
{

namespace
{

// kmalloc(0) gives this: not null, but nothing may be stored through it.
void *const zero_size_ptr = reinterpret_cast<void *>(16);
// The largest general cache of the board's allocator.
constexpr std::size_t kmalloc_max_size = std::size_t(1) << 22;
// New blocks are filled with this unless zeroing was asked for, so reading memory that was never
// written shows.
constexpr unsigned char poison_inuse = 0x5a;

struct Live {
    std::size_t size;
    const struct module *owner;
    std::uint64_t order;
};

struct Injection {
    unsigned long remaining;
    std::string module; // "" any, "kernel" the kernel's own
};

// Its own mutex: the heap is also used outside the CPU (shutdown, host-side cleanup).
struct Heap {
    std::mutex mutex;
    std::map<const void *, Live> live;
    std::uint64_t allocations = 0;
    std::vector<Injection> injections;
    unsigned long injected = 0;
};

Heap &heap()
{
    static Heap *h = new Heap;
    return *h;
}

const char *owner_name(const struct module *owner)
{
    return owner ? owner->name : "kernel";
}

// True when an armed injection makes this call fail.
bool inject(Heap &h, const struct module *owner)
{
    bool fail = false;
    for (auto it = h.injections.begin(); it != h.injections.end();) {
        if (!it->module.empty() && it->module != owner_name(owner)) {
            ++it;
            continue;
        }
        if (--it->remaining == 0) {
            fail = true;
            it = h.injections.erase(it);
        } else {
            ++it;
        }
    }
    if (fail)
        h.injected++;
    return fail;
}

} // namespace

extern "C" {

void *__kmalloc_owned(size_t size, gfp_t flags, const void *caller_module)
{
    const void *caller = __builtin_return_address(0);
    auto *owner = static_cast<const struct module *>(caller_module);
    if (flags & __GFP_WAIT)
        might_sleep_at("kmalloc", caller);
    Heap &h = heap();
    bool fail;
    {
        std::lock_guard<std::mutex> lock(h.mutex);
        fail = inject(h, owner);
    }
    fail = fault_point(FaultPointKind::kmalloc, owner, "kmalloc", caller) || fail;
    if (fail) {
        printk(KERN_NOTICE "FAULT_INJECTION: forcing a failure.\n");
        return nullptr;
    }
    if (size == 0)
        return zero_size_ptr;
    if (size > kmalloc_max_size)
        return nullptr;
    void *block = host::heap_alloc(size);
    if (!block)
        return nullptr;
    memset(block, (flags & __GFP_ZERO) ? 0 : poison_inuse, size);
    std::lock_guard<std::mutex> lock(h.mutex);
    h.live[block] = Live{size, owner, h.allocations++};
    return block;
}
KERNEL_EXPORT(__kmalloc_owned);

void kfree(const void *block)
{
    if (!block || block == zero_size_ptr)
        return;
    Heap &h = heap();
    {
        std::lock_guard<std::mutex> lock(h.mutex);
        auto it = h.live.find(block);
        if (it != h.live.end()) {
            h.live.erase(it);
            host::heap_free(const_cast<void *>(block));
            return;
        }
    }
    report_bug("kernel BUG: kfree of %p, which is no live kmalloc block, called from %s", block,
               code_location(__builtin_return_address(0)).c_str());
}
KERNEL_EXPORT(kfree);

// The size asked for: the sanitizers see every byte beyond it as out of bounds.
size_t ksize(const void *block)
{
    if (!block || block == zero_size_ptr)
        return 0;
    Heap &h = heap();
    std::lock_guard<std::mutex> lock(h.mutex);
    auto it = h.live.find(block);
    return it == h.live.end() ? 0 : it->second.size;
}
KERNEL_EXPORT(ksize);

} // extern "C"

std::size_t slab_live_blocks(const struct module *owner)
{
    return slab_blocks(owner).size();
}

std::vector<SlabBlock> slab_blocks(const struct module *owner)
{
    Heap &h = heap();
    std::lock_guard<std::mutex> lock(h.mutex);
    std::map<std::uint64_t, SlabBlock> by_age;
    for (const auto &[block, live] : h.live)
        if (live.owner == owner)
            by_age[live.order] = SlabBlock{block, live.size};
    std::vector<SlabBlock> out;
    for (const auto &[order, b] : by_age)
        out.push_back(b);
    return out;
}

std::size_t slab_free_all(const struct module *owner)
{
    Heap &h = heap();
    std::lock_guard<std::mutex> lock(h.mutex);
    std::size_t n = 0;
    for (auto it = h.live.begin(); it != h.live.end();) {
        if (it->second.owner != owner) {
            ++it;
            continue;
        }
        host::heap_free(const_cast<void *>(it->first));
        it = h.live.erase(it);
        n++;
    }
    return n;
}

void slab_reset()
{
    Heap &h = heap();
    std::lock_guard<std::mutex> lock(h.mutex);
    // Blocks of the board before may still be in use by what outlives a boot (a module's record
    // at the same address must not inherit them): they stay live, owned by nobody of this boot.
    static const struct module previous_boot {
    };
    for (auto &[block, live] : h.live)
        live.owner = &previous_boot;
    h.injections.clear();
    h.injected = 0;
}

void slab_fail_nth(unsigned long n, const std::string &module)
{
    if (n == 0)
        return;
    Heap &h = heap();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.injections.push_back(Injection{n, module});
}

void slab_clear_failures()
{
    Heap &h = heap();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.injections.clear();
}

unsigned long slab_injected_failures()
{
    Heap &h = heap();
    std::lock_guard<std::mutex> lock(h.mutex);
    return h.injected;
}

} // namespace kernel
