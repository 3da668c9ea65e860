#include <linux/kernel.h>
#include <linux/string.h>
#include <linux/netdevice.h>
#include <net/net_namespace.h>

#include "tolm_khandle.h"

/*
 * One CPU without preemption: nothing between two calls of the walk sleeps, so the namespace list
 * cannot change under it and no lock of the list is taken.
 */
struct tolm_k_net *tolm_k_net_first(void)
{
    if (list_empty(&net_namespace_list))
        return NULL;
    return tolm_k_net_handle(list_first_entry(&net_namespace_list, struct net, list));
}

struct tolm_k_net *tolm_k_net_next(struct tolm_k_net *handle)
{
    struct net *net = tolm_k_net_of(handle);

    if (net->list.next == &net_namespace_list)
        return NULL;
    return tolm_k_net_handle(list_entry(net->list.next, struct net, list));
}

struct tolm_k_netdev *tolm_k_dev_get_by_name(struct tolm_k_net *net, const char *name)
{
    return tolm_k_netdev_handle(dev_get_by_name(tolm_k_net_of(net), name));
}

void tolm_k_dev_put(struct tolm_k_netdev *dev)
{
    dev_put(tolm_k_netdev_of(dev));
}

const char *tolm_k_netdev_name(const struct tolm_k_netdev *dev)
{
    return ((const struct net_device *)dev)->name;
}

/* The record is the kernel's to fill; a reset writes into it all the same, as 2.6.32 allows. */
struct tolm_k_net_stats *tolm_k_dev_get_stats(struct tolm_k_netdev *dev)
{
    return tolm_k_net_stats_handle((struct net_device_stats *)dev_get_stats(tolm_k_netdev_of(dev)));
}

/* The kernel's record holds the counters in the list's order, each an unsigned long. */
#define TOLM_COUNTER_IN_ORDER(name)                                                                \
    TOLM_STATIC_ASSERT(__builtin_offsetof(struct net_device_stats, name) ==                        \
                           TOLM_NETINFO_##name * sizeof(unsigned long),                            \
                       #name " in the kernel's order");
TOLM_NETINFO_COUNTER_LIST(TOLM_COUNTER_IN_ORDER)
#undef TOLM_COUNTER_IN_ORDER

/* unsigned long is 32 bits on the board and 64 on a 64-bit host: each counter is cut to 32. */
void tolm_k_net_stats_read(const struct tolm_k_net_stats *handle,
                           tolm_u32 counters[TOLM_NETINFO_COUNTERS])
{
    const struct net_device_stats *s = (const struct net_device_stats *)handle;

#define TOLM_COUNTER_READ(name) counters[TOLM_NETINFO_##name] = (tolm_u32)s->name;
    TOLM_NETINFO_COUNTER_LIST(TOLM_COUNTER_READ)
#undef TOLM_COUNTER_READ
}

void tolm_k_net_stats_clear(struct tolm_k_net_stats *stats)
{
    memset(tolm_k_net_stats_of(stats), 0, sizeof(struct net_device_stats));
}

unsigned int tolm_k_netdev_num_tx_queues(const struct tolm_k_netdev *dev)
{
    return ((const struct net_device *)dev)->num_tx_queues;
}

void tolm_k_netdev_tx_queue_clear(struct tolm_k_netdev *dev, unsigned int index)
{
    struct netdev_queue *txq = netdev_get_tx_queue(tolm_k_netdev_of(dev), index);

    txq->tx_bytes = 0;
    txq->tx_packets = 0;
    txq->tx_dropped = 0;
}
