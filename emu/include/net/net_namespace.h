#ifndef _EMU_NET_NET_NAMESPACE_H
#define _EMU_NET_NET_NAMESPACE_H

#include "../linux/types.h"
#include "../linux/list.h"
#include "../asm/atomic.h"

__KERNEL_API_BEGIN

struct net_device;

struct net {
    /* Its references; the last put_net takes the namespace down. */
    atomic_t count;
    /* In net_namespace_list. */
    struct list_head list;
    struct net_device *loopback_dev;
    /* Its devices, in the order of registration (lo first). */
    struct list_head dev_base_head;
    /* The emulated kernel's record of the namespace. */
    void *emu;
};

/* The initial namespace, first in net_namespace_list; every process lives in it. */
extern struct net init_net;
/* Every namespace, in the order they were made. */
extern struct list_head net_namespace_list;

/*
 * With CLONE_NEWNET in flags a new namespace, with its own loopback device, at the end of the list
 * and with one reference; else net_ns with one more. ERR_PTR(-ENOMEM) when memory is short. The
 * kernel does not export it: a module finds it with kallsyms_on_each_symbol.
 */
struct net *copy_net_ns(unsigned long flags, struct net *net_ns);
/* Takes down a namespace whose last reference went: its other devices move to the initial one. */
void __put_net(struct net *net);

static inline struct net *get_net(struct net *net)
{
    atomic_inc(&net->count);
    return net;
}

static inline void put_net(struct net *net)
{
    if (atomic_dec_and_test(&net->count))
        __put_net(net);
}

static inline int net_eq(const struct net *net1, const struct net *net2)
{
    return net1 == net2;
}

__KERNEL_API_END

#define for_each_net(VAR) list_for_each_entry(VAR, &net_namespace_list, list)

#endif
