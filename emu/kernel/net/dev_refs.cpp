/*
 * Counts the references on a device twice: as a total in refcnt, and per holding module in the
 * record's holds, so that a leak can be blamed on its holder. Gets and puts change both together;
 * the registration's own reference is in refcnt alone.
 */
#include <map>
#include <string>

#include "module/caller_module.h"
#include "kernel/debug.h"
#include "kernel/ksyms.h"
#include "net/netdev.h"
#include "linux/module.h"

namespace kernel
{

// Gives text such as "2 by foo, 1 by the kernel"; a null holder is the kernel itself.
std::string holders_text(const DeviceRecord &r)
{
    std::string text;
    for (const auto &[holder, count] : r.holds) {
        if (!text.empty())
            text += ", ";
        text += std::to_string(count) + " by " + (holder ? holder->name : "the kernel");
    }
    return text.empty() ? "none" : text;
}

long netdev_holds(const DeviceRecord &r)
{
    long n = 0;
    for (const auto &entry : r.holds)
        n += entry.second;
    return n;
}

void netdev_hold(struct net_device *dev, const struct module *holder)
{
    atomic_inc(&dev->refcnt);
    ++record_of(dev).holds[holder];
}

void netdev_put(struct net_device *dev, const struct module *holder, const void *caller)
{
    auto &holds = record_of(dev).holds;
    // A reference may be handed on: one taken by another holder is dropped when this one has none.
    auto it = holds.find(holder);
    if (it == holds.end())
        it = holds.begin();
    if (it == holds.end()) {
        report_bug("BUG: dev_put of %s, on which no reference is held, called from %s", dev->name,
                   code_location(caller).c_str());
        return;
    }
    // Entries at zero are erased, so whichever entry the fallback above picks has a reference to
    // give.
    if (--it->second == 0)
        holds.erase(it);
    atomic_dec(&dev->refcnt);
}

// Takes the recorded holds off the total before clearing them, since the sum comes from the map.
void netdev_drop_holds(struct net_device *dev)
{
    DeviceRecord &r = record_of(dev);
    atomic_sub(static_cast<int>(netdev_holds(r)), &dev->refcnt);
    r.holds.clear();
}

extern "C" {

void dev_hold(struct net_device *dev)
{
    netdev_hold(dev, module_of_code(__builtin_return_address(0)));
}
KERNEL_EXPORT(dev_hold);

void dev_put(struct net_device *dev)
{
    const void *caller = __builtin_return_address(0);
    netdev_put(dev, module_of_code(caller), caller);
}
KERNEL_EXPORT(dev_put);

} // extern "C"

} // namespace kernel
