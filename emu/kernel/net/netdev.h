#ifndef EMU_KERNEL_NET_NETDEV_H
#define EMU_KERNEL_NET_NETDEV_H

// Within the network: the kernel's record of each device and the steps that namespaces, the
// loopback device and the leak reports share with the API.

#include <map>
#include <string>
#include <vector>

#include "linux/netdevice.h"

namespace kernel
{

struct DeviceRecord {
    // The module that allocated the device (null: the kernel), charged with it at unload.
    const struct module *owner = nullptr;
    // References taken with dev_hold or dev_get_by_name, by holder (null: the kernel or the host).
    // The device's refcnt also counts the one its registration holds.
    std::map<const struct module *, long> holds;
    // /proc/net/dev has reported that the device gives no statistics; each read would again.
    bool no_stats_reported = false;
};

inline DeviceRecord &record_of(const struct net_device *dev)
{
    return *static_cast<DeviceRecord *>(dev->emu);
}

// Every device allocated and not yet freed, oldest first.
const std::vector<struct net_device *> &allocated_devices();

// alloc_netdev_mq on behalf of owner, whose allocation it is.
struct net_device *netdev_alloc(const struct module *owner, int sizeof_priv, const char *name,
                                void (*setup)(struct net_device *), unsigned int queue_count);
// Frees the device's memory and record, whatever its state; runs no driver code.
void netdev_release(struct net_device *dev);
// unregister_netdev, then the device's destructor.
void netdev_unregister(struct net_device *dev);
// Moves a registered device to another namespace, as the name pattern says when its name is taken
// there ("dev%d").
void netdev_move(struct net_device *dev, struct net *to, const char *pattern);

// The references by holder, as a report names them: "2 by tolm, 1 by the kernel".
std::string holders_text(const DeviceRecord &r);
// Takes a reference for holder, or drops one; a drop without a reference is reported.
void netdev_hold(struct net_device *dev, const struct module *holder);
void netdev_put(struct net_device *dev, const struct module *holder, const void *caller);
// Forgets the references held by others than the registration, which the kernel has reported.
void netdev_drop_holds(struct net_device *dev);
long netdev_holds(const DeviceRecord &r);

// At boot: interface indexes start again from 1 (they are unique across namespaces).
void netdev_boot();

// The text of /proc/net/dev: a two-line header, then one line per device of the initial
// namespace in the order of registration.
std::string dev_proc_show();

} // namespace kernel

#endif
