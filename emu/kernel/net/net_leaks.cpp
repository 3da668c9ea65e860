/*
 * Settles what an unloading module left in the network, in three passes: references it holds on
 * devices, devices it allocated, namespaces it made. Ownership comes from the records behind each
 * device and namespace, and each leftover is reported before it is dropped.
 */
#include <map>
#include <vector>

#include "kernel/debug.h"
#include "net/net.h"
#include "net/netdev.h"
#include "net/netns.h"
#include "linux/module.h"

namespace kernel
{

void net_report_module_leaks(const struct module *owner)
{
    if (!owner)
        return;
    const char *name = owner->name;
    for (struct net_device *dev : allocated_devices()) {
        DeviceRecord &r = record_of(dev);
        auto it = r.holds.find(owner);
        if (it == r.holds.end())
            continue;
        report_bug("BUG: %s: %ld reference%s on network device %s not dropped at unload", name,
                   it->second, it->second == 1 ? "" : "s", dev->name);
        // refcnt sums the references of every holder, so this module's share alone comes off: 2 of
        // its own on a count of 3 leave 1.
        atomic_sub(static_cast<int>(it->second), &dev->refcnt);
        r.holds.erase(it);
    }
    // Its devices' operations were in its code: they go without them.
    const std::vector<struct net_device *> devices = allocated_devices();
    // A copy is walked, since netdev_release takes the device out of allocated_devices().
    for (struct net_device *dev : devices) {
        if (record_of(dev).owner != owner)
            continue;
        if (dev->reg_state == NETREG_REGISTERED)
            report_bug("BUG: %s: network device %s still registered at unload", name, dev->name);
        else
            report_bug("BUG: %s: network device %s not freed at unload", name, dev->name);
        netdev_release(dev);
    }
    // Collected first, because netns_destroy unlinks and frees the entry the list walk would be
    // standing on.
    std::vector<struct net *> held;
    struct net *net;
    for_each_net(net) if (record_of(net).owner == owner) held.push_back(net);
    for (struct net *leaked : held) {
        report_bug("BUG: %s: network namespace %p still held at unload", name,
                   static_cast<void *>(leaked));
        netns_destroy(leaked);
    }
}

} // namespace kernel
