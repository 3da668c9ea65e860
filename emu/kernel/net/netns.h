#ifndef EMU_KERNEL_NET_NETNS_H
#define EMU_KERNEL_NET_NETNS_H

// Within the network: the kernel's record of each namespace, and making and taking one down.

#include "net/net_namespace.h"

namespace kernel
{

struct NamespaceRecord {
    // The module that made it (null: the kernel), charged with it at unload while it lives.
    const struct module *owner = nullptr;
};

inline NamespaceRecord &record_of(const struct net *net)
{
    return *static_cast<NamespaceRecord *>(net->emu);
}

// A new namespace made for owner, with its lo, at the end of the list; null when memory is short.
struct net *netns_create(const struct module *owner);
// Takes the namespace down as its last put_net does: out of the list, its devices other than lo
// moved to the initial namespace, lo unregistered, its memory freed.
void netns_destroy(struct net *net);

// At boot: the initial namespace alone in the list, with its lo.
void netns_boot();
// At shutdown, once every device is gone: the list empty, every other namespace freed.
void netns_shutdown();

// The loopback device of a new namespace, registered; the error when that fails.
int loopback_net_init(struct net *net);

} // namespace kernel

#endif
