/*
 * Makes, lists and takes down network namespaces, each a struct net with its record behind emu.
 * copy_net_ns charges a new one to the calling module through netns_create; __put_net hands a
 * namespace without references to netns_destroy. The initial namespace and its record are static
 * storage, so __put_net and netns_shutdown keep them away from kfree and delete.
 */
#include <map>
#include <string>
#include <vector>

#include "module/caller_module.h"
#include "kernel/debug.h"
#include "kernel/kallsyms.h"
#include "kernel/ksyms.h"
#include "net/netdev.h"
#include "net/netns.h"
#include "linux/err.h"
#include "linux/errno.h"
#include "linux/sched.h"
#include "linux/slab.h"

namespace kernel
{

extern "C" {

struct net init_net;
KERNEL_EXPORT(init_net);

struct list_head net_namespace_list = LIST_HEAD_INIT(net_namespace_list);
KERNEL_EXPORT_GPL(net_namespace_list);

} // extern "C"

namespace
{

NamespaceRecord init_net_record;

} // namespace

struct net *netns_create(const struct module *owner)
{
    auto *net = static_cast<struct net *>(
        __kmalloc_owned(sizeof(struct net), GFP_KERNEL | __GFP_ZERO, owner));
    if (!net)
        return nullptr;
    atomic_set(&net->count, 1);
    INIT_LIST_HEAD(&net->dev_base_head);
    net->emu = new NamespaceRecord{owner};
    // lo is registered before the namespace joins the list, so a failure here has only the record
    // and the memory to undo.
    if (loopback_net_init(net) != 0) {
        delete &record_of(net);
        kfree(net);
        return nullptr;
    }
    list_add_tail(&net->list, &net_namespace_list);
    return net;
}

void netns_destroy(struct net *net)
{
    list_del(&net->list);
    // A device that outlives its namespace goes on in the initial one, under a name of its index
    // when its own is taken there.
    struct net_device *dev, *next;
    // The safe form reads the next entry beforehand, as moving a device relinks it into the other
    // namespace's list. lo is passed over, since each namespace has its own.
    list_for_each_entry_safe(dev, next, &net->dev_base_head, dev_list) if (dev != net->loopback_dev)
        netdev_move(dev, &init_net, "dev%d");
    if (struct net_device *lo = net->loopback_dev) {
        net->loopback_dev = nullptr;
        netdev_unregister(lo);
    }
    delete &record_of(net);
    kfree(net);
}

extern "C" {

struct net *copy_net_ns(unsigned long flags, struct net *old_net)
{
    const void *caller = __builtin_return_address(0);
    // Without CLONE_NEWNET this reference is the one the caller receives; otherwise it keeps
    // old_net alive during the creation and is dropped after it, whether or not that succeeded.
    get_net(old_net);
    if (!(flags & CLONE_NEWNET))
        return old_net;
    might_sleep_at("copy_net_ns", caller);
    struct net *net = netns_create(module_of_code(caller));
    put_net(old_net);
    return net ? net : static_cast<struct net *>(ERR_PTR(-ENOMEM));
}
KALLSYMS_ENTRY(copy_net_ns);

void __put_net(struct net *net)
{
    if (net == &init_net) {
        report_bug("BUG: the initial network namespace lost its last reference, called from %s",
                   code_location(__builtin_return_address(0)).c_str());
        // The count goes back to 1, so the kernel can run on after the report.
        atomic_set(&net->count, 1);
        return;
    }
    netns_destroy(net);
}
KERNEL_EXPORT_GPL(__put_net);

} // extern "C"

void netns_boot()
{
    init_net = {};
    atomic_set(&init_net.count, 1);
    INIT_LIST_HEAD(&init_net.dev_base_head);
    init_net.emu = &init_net_record;
    INIT_LIST_HEAD(&net_namespace_list);
    list_add_tail(&init_net.list, &net_namespace_list);
    if (loopback_net_init(&init_net) != 0)
        panic("loopback: Failed to register netdevice");
}

void netns_shutdown()
{
    while (!list_empty(&net_namespace_list)) {
        struct net *net = list_first_entry(&net_namespace_list, struct net, list);
        list_del(&net->list);
        if (net != &init_net) {
            // No device is moved or unregistered here: net_shutdown has released them all before.
            delete &record_of(net);
            kfree(net);
        }
    }
    init_net = {};
}

} // namespace kernel
