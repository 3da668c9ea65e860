/*
 * Creates, registers, renames, unregisters and frees network devices. A device enters the
 * devices() list in netdev_alloc and stays there until netdev_release, while a namespace's
 * dev_base_head holds it only between registration and unregistration. reg_state drives the
 * checks: register_netdev wants an uninitialized device, unregister_netdev a registered one, and
 * free_netdev one that is neither registered nor halfway out. Lookups by name walk the namespace's
 * list, so an unregistered device is not found.
 */
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "module/caller_module.h"
#include "kernel/debug.h"
#include "kernel/ksyms.h"
#include "net/netdev.h"
#include "net/netns.h"
#include "linux/errno.h"
#include "linux/if_arp.h"
#include "linux/kernel.h"
#include "linux/slab.h"
#include "linux/string.h"

namespace kernel
{

namespace
{

// The highest number a "%d" in a device name may become.
constexpr int max_netdevices = 8 * 4096;

// Every device between netdev_alloc and netdev_release, registered or not. Being a local static,
// the vector exists from the first call, whatever the order in which other static objects are
// built.
std::vector<struct net_device *> &devices()
{
    static std::vector<struct net_device *> all;
    return all;
}

// Interface indexes are unique across namespaces and never reused before they wrap.
int last_ifindex = 0;

int new_ifindex()
{
    if (++last_ifindex <= 0)
        last_ifindex = 1;
    return last_ifindex;
}

// Compares as strncmp over IFNAMSIZ bytes: a name of IFNAMSIZ bytes without a zero byte is read no
// further than that and matches no device, whose names hold at most IFNAMSIZ - 1 characters.
bool same_name(const char *device_name, const char *name)
{
    for (unsigned int i = 0; i < IFNAMSIZ; ++i) {
        if (device_name[i] != name[i])
            return false;
        if (device_name[i] == '\0')
            return true;
    }
    return true;
}

bool is_space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Refuses names that could not serve as a single directory entry or would split a word: empty, too
// long, "." and "..", or holding a slash or white space.
bool valid_name(const char *name)
{
    if (*name == '\0' || strlen(name) >= IFNAMSIZ)
        return false;
    if (!strcmp(name, ".") || !strcmp(name, ".."))
        return false;
    for (; *name; ++name)
        if (*name == '/' || is_space(*name))
            return false;
    return true;
}

// dev_alloc_name: one "%d" and no other '%' becomes the lowest number free in the namespace.
int alloc_name(struct net *net, char *name)
{
    // The caller has made sure that name holds a '%'; without one p would be null here.
    const char *p = strchr(name, '%');
    if (p[1] != 'd' || strchr(p + 2, '%'))
        return -EINVAL;
    const std::string prefix(static_cast<const char *>(name), p), suffix(p + 2);
    // Tries numbers from 0 upward, so gaps are filled first: with eth0 and eth2 registered,
    // "eth%d" becomes "eth1" and 1 is returned. The result is zero or more on success, which is
    // why the caller tests for a negative value.
    for (int i = 0; i < max_netdevices; ++i) {
        char candidate[IFNAMSIZ];
        snprintf(candidate, sizeof candidate, "%s%d%s", prefix.c_str(), i, suffix.c_str());
        if (!__dev_get_by_name(net, candidate)) {
            memcpy(name, candidate, IFNAMSIZ);
            return i;
        }
    }
    return -ENFILE;
}

// Registration and unregistration tell netlink of the link, whose message carries the device's
// statistics: a device that gives none makes the kernel follow a null pointer there.
void announce_link(struct net_device *dev, const char *event)
{
    if (!dev_get_stats(dev))
        report_bug("BUG: unable to handle kernel NULL pointer dereference in rtnl_fill_ifinfo at "
                   "%s of %s, which gives no statistics",
                   event, dev->name);
}

// Compares addresses and does not read through dev, so it can be asked about a pointer whose
// device is already freed.
bool is_allocated(const struct net_device *dev)
{
    return std::find(devices().begin(), devices().end(), dev) != devices().end();
}

} // namespace

// A reference to the live list: allocating or releasing a device while walking it invalidates the
// iterators.
const std::vector<struct net_device *> &allocated_devices()
{
    return devices();
}

// The next device registered gets index 1 again.
void netdev_boot()
{
    last_ifindex = 0;
}

// Makes an unregistered device in init_net, with both memory blocks charged to owner. Returns null
// when an argument is refused or memory runs out, and then nothing stays allocated.
struct net_device *netdev_alloc(const struct module *owner, int sizeof_priv, const char *name,
                                void (*setup)(struct net_device *), unsigned int queue_count)
{
    const std::size_t name_len = strlen(name);
    if (name_len >= IFNAMSIZ) {
        report_bug("kernel BUG: alloc_netdev of the %zu-character name %s, longer than %d",
                   name_len, name, IFNAMSIZ - 1);
        return nullptr;
    }
    if (queue_count < 1) {
        printk(KERN_ERR "alloc_netdev: Unable to allocate device with zero queues.\n");
        return nullptr;
    }
    // Checked before the cast to size_t below, which would turn a negative size into a huge one.
    if (sizeof_priv < 0)
        return nullptr;
    // The driver's private area follows the structure at the next NETDEV_ALIGN boundary. If the
    // structure took 1000 bytes and the alignment were 32, the area would start at 1024, and 100
    // private bytes would make the size 1124.
    std::size_t size = sizeof(struct net_device);
    if (sizeof_priv)
        size = ALIGN(size, std::size_t{NETDEV_ALIGN}) + static_cast<std::size_t>(sizeof_priv);
    void *p = __kmalloc_owned(size, GFP_KERNEL | __GFP_ZERO, owner);
    if (!p) {
        printk(KERN_ERR "alloc_netdev: Unable to allocate device.\n");
        return nullptr;
    }
    // A queue count whose product would overflow size_t is treated as a failed allocation, instead
    // of giving an array too small for the loop below.
    void *tx = queue_count > SIZE_MAX / sizeof(struct netdev_queue)
                   ? nullptr
                   : __kmalloc_owned(queue_count * sizeof(struct netdev_queue),
                                     GFP_KERNEL | __GFP_ZERO, owner);
    if (!tx) {
        printk(KERN_ERR "alloc_netdev: Unable to allocate tx qdiscs.\n");
        kfree(p);
        return nullptr;
    }
    auto *dev = static_cast<struct net_device *>(p);
    dev->_tx = static_cast<struct netdev_queue *>(tx);
    dev->num_tx_queues = queue_count;
    dev->real_num_tx_queues = queue_count;
    for (unsigned int i = 0; i < queue_count; ++i)
        dev->_tx[i].dev = dev;
    INIT_LIST_HEAD(&dev->dev_list);
    dev_net_set(dev, &init_net);
    // The record belongs to the device and is deleted in netdev_release.
    dev->emu = new DeviceRecord{owner, {}, false};
    devices().push_back(dev);
    // setup runs on a complete device, with its queues, namespace and record in place, but before
    // the name is copied: it sees an empty name, and whatever it writes there is replaced.
    setup(dev);
    memcpy(dev->name, name, name_len + 1);
    return dev;
}

// Frees the device with its queues and record. dev must be in devices(), since the result of find
// is erased unchecked. A device still registered is unlinked first, so that the namespace's list
// does not keep a pointer to freed memory; its driver's stop and uninit are not called.
void netdev_release(struct net_device *dev)
{
    if (dev->reg_state == NETREG_REGISTERED)
        list_del(&dev->dev_list);
    devices().erase(std::find(devices().begin(), devices().end(), dev));
    delete &record_of(dev);
    kfree(dev->_tx);
    kfree(dev);
}

// Takes a registered device out in a fixed order: stop it if up, unlink it, announce it, let the
// driver undo its init, then settle the references.
void netdev_unregister(struct net_device *dev)
{
    const struct net_device_ops *ops = dev->netdev_ops;
    if (dev->flags & IFF_UP) {
        dev->flags &= ~IFF_UP;
        if (ops && ops->ndo_stop)
            ops->ndo_stop(dev);
    }
    list_del(&dev->dev_list);
    dev->reg_state = NETREG_UNREGISTERING;
    announce_link(dev, "unregistration");
    if (ops && ops->ndo_uninit)
        ops->ndo_uninit(dev);
    // The registration's own reference; the kernel would wait for the others for ever.
    atomic_dec(&dev->refcnt);
    // With the registration's reference gone, anything left was taken by a holder. Two outstanding
    // holds, for example, give a usage count of 2 here. They are reported and dropped so that the
    // unregistration can finish.
    if (atomic_read(&dev->refcnt) != 0) {
        report_bug("unregister_netdevice: waiting for %s to become free. Usage count = %d",
                   dev->name, atomic_read(&dev->refcnt));
        printk(KERN_ERR "%s: references held: %s\n", dev->name,
               holders_text(record_of(dev)).c_str());
        netdev_drop_holds(dev);
    }
    // Set before the destructor runs, because a destructor may be free_netdev, which refuses a
    // device in the unregistering state. The device may be gone after that call, so nothing
    // touches it afterwards.
    dev->reg_state = NETREG_UNREGISTERED;
    if (dev->destructor)
        dev->destructor(dev);
}

// Moves a registered device to another namespace. If its name is taken there, it is renamed from
// pattern and its index: "dev%d" with index 7 gives "dev7". If that is taken too, the device stays
// where it is, under its old name.
void netdev_move(struct net_device *dev, struct net *to, const char *pattern)
{
    if (__dev_get_by_name(to, dev->name)) {
        char fallback[IFNAMSIZ];
        snprintf(fallback, sizeof fallback, pattern, dev->ifindex);
        if (__dev_get_by_name(to, fallback)) {
            report_bug("BUG: %s: failed to move %s to init_net: %d", __func__, dev->name, -EEXIST);
            return;
        }
        memcpy(dev->name, fallback, IFNAMSIZ);
    }
    list_del(&dev->dev_list);
    dev_net_set(dev, to);
    list_add_tail(&dev->dev_list, &to->dev_base_head);
}

extern "C" {

struct net_device *alloc_netdev_mq(int sizeof_priv, const char *name,
                                   void (*setup)(struct net_device *), unsigned int queue_count)
{
    might_sleep_at("alloc_netdev_mq", __builtin_return_address(0));
    return netdev_alloc(module_of_code(__builtin_return_address(0)), sizeof_priv, name, setup,
                        queue_count);
}
KERNEL_EXPORT(alloc_netdev_mq);

void free_netdev(struct net_device *dev)
{
    // Taken here, in the exported function itself, because the return address names the calling
    // module's code only at this level.
    const void *caller = __builtin_return_address(0);
    if (!is_allocated(dev)) {
        report_bug("kernel BUG: free_netdev of %p, which is no allocated device, called from %s",
                   static_cast<void *>(dev), code_location(caller).c_str());
        return;
    }
    if (dev->reg_state != NETREG_UNINITIALIZED && dev->reg_state != NETREG_UNREGISTERED) {
        report_bug("kernel BUG: free_netdev of %s, which is still registered, called from %s",
                   dev->name, code_location(caller).c_str());
        return;
    }
    netdev_release(dev);
}
KERNEL_EXPORT(free_netdev);

void ether_setup(struct net_device *dev)
{
    dev->type = ARPHRD_ETHER;
    dev->hard_header_len = ETH_HLEN;
    dev->mtu = ETH_DATA_LEN;
    dev->addr_len = ETH_ALEN;
    dev->tx_queue_len = 1000;
    dev->flags = IFF_BROADCAST | IFF_MULTICAST;
}
KERNEL_EXPORT(ether_setup);

// Returns 0 or a negative error. On failure reg_state is still uninitialized, so the device may be
// registered again or freed.
int register_netdev(struct net_device *dev)
{
    const void *caller = __builtin_return_address(0);
    might_sleep_at("register_netdev", caller);
    if (dev->reg_state != NETREG_UNINITIALIZED) {
        report_bug("kernel BUG: register_netdev of %s, which was registered before, called from %s",
                   dev->name, code_location(caller).c_str());
        return -EINVAL;
    }
    struct net *net = dev_net(dev);
    if (strchr(dev->name, '%')) {
        int err = alloc_name(net, dev->name);
        if (err < 0)
            return err;
    }
    const struct net_device_ops *ops = dev->netdev_ops;
    // -1 marks the link as unset: ndo_init may store another device's index, and otherwise the
    // device's own index is filled in below.
    dev->iflink = -1;
    if (ops && ops->ndo_init) {
        int err = ops->ndo_init(dev);
        // A positive result is no error code, so it becomes -EIO. ndo_uninit is not called for an
        // init that failed.
        if (err)
            return err > 0 ? -EIO : err;
    }
    int err = 0;
    // Checked after ndo_init, so a name that the driver sets there is checked too.
    if (!valid_name(dev->name)) {
        err = -EINVAL;
    } else {
        dev->ifindex = new_ifindex();
        if (dev->iflink == -1)
            dev->iflink = dev->ifindex;
        if (__dev_get_by_name(net, dev->name))
            err = -EEXIST;
    }
    // ndo_init has succeeded by now, so its work is undone before the error is returned.
    if (err) {
        if (ops && ops->ndo_uninit)
            ops->ndo_uninit(dev);
        return err;
    }
    list_add_tail(&dev->dev_list, &net->dev_base_head);
    dev->reg_state = NETREG_REGISTERED;
    // The registration's own reference, dropped in netdev_unregister and not recorded among the
    // holds.
    atomic_inc(&dev->refcnt);
    announce_link(dev, "registration");
    return 0;
}
KERNEL_EXPORT(register_netdev);

void unregister_netdev(struct net_device *dev)
{
    const void *caller = __builtin_return_address(0);
    might_sleep_at("unregister_netdev", caller);
    if (dev->reg_state == NETREG_UNINITIALIZED) {
        report_bug(
            "WARNING: unregister_netdevice: device %s/%p never was registered, called from %s",
            dev->name, static_cast<void *>(dev), code_location(caller).c_str());
        return;
    }
    if (dev->reg_state != NETREG_REGISTERED) {
        report_bug("kernel BUG: unregister_netdev of %s, which is not registered, called from %s",
                   dev->name, code_location(caller).c_str());
        return;
    }
    netdev_unregister(dev);
}
KERNEL_EXPORT(unregister_netdev);

// Takes no reference; dev_get_by_name does, and its caller has to drop it with dev_put.
struct net_device *__dev_get_by_name(struct net *net, const char *name)
{
    struct net_device *dev;
    for_each_netdev(net, dev) if (same_name(dev->name, name)) return dev;
    return nullptr;
}
KERNEL_EXPORT(__dev_get_by_name);

struct net_device *dev_get_by_name(struct net *net, const char *name)
{
    struct net_device *dev = __dev_get_by_name(net, name);
    if (dev)
        netdev_hold(dev, module_of_code(__builtin_return_address(0)));
    return dev;
}
KERNEL_EXPORT(dev_get_by_name);

} // extern "C"

} // namespace kernel
