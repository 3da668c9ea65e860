#include <map>
#include <string>
#include <vector>

#include "net/netdev.h"
#include "net/netns.h"
#include "linux/errno.h"
#include "linux/if_arp.h"
#include "linux/netdevice.h"

namespace kernel
{

namespace
{

// What lo counts itself, as the kernel's per-CPU counters of one CPU.
struct LoopbackStats {
    unsigned long packets;
    unsigned long bytes;
    unsigned long drops;
};

LoopbackStats &loopback_stats(struct net_device *dev)
{
    return *static_cast<LoopbackStats *>(dev->ml_priv);
}

// Every packet sent on lo is received on it: its link header comes off on the way up, as
// eth_type_trans takes it, and what remains is counted once, as sent and as received.
netdev_tx_t loopback_xmit(struct sk_buff *skb, struct net_device *dev)
{
    if (skb->len >= ETH_HLEN) {
        skb->data += ETH_HLEN;
        skb->len -= ETH_HLEN;
    }
    skb->dev = dev;
    const unsigned int len = skb->len;
    LoopbackStats &lb = loopback_stats(dev);
    if (netif_rx(skb) == NET_RX_SUCCESS) {
        lb.bytes += len;
        lb.packets++;
    } else {
        lb.drops++;
    }
    return NETDEV_TX_OK;
}

// The record is refilled from lo's own counters at every call; the fields it does not refill are
// whatever was stored there.
struct net_device_stats *loopback_get_stats(struct net_device *dev)
{
    const LoopbackStats &lb = loopback_stats(dev);
    struct net_device_stats *stats = &dev->stats;
    stats->rx_packets = lb.packets;
    stats->tx_packets = lb.packets;
    stats->rx_dropped = lb.drops;
    stats->rx_errors = lb.drops;
    stats->rx_bytes = lb.bytes;
    stats->tx_bytes = lb.bytes;
    return stats;
}

const struct net_device_ops loopback_ops = {
    .ndo_start_xmit = loopback_xmit,
    .ndo_get_stats = loopback_get_stats,
};

void loopback_setup(struct net_device *dev)
{
    dev->mtu = (16 * 1024) + 20 + 20 + 12;
    dev->hard_header_len = ETH_HLEN;
    dev->addr_len = ETH_ALEN;
    dev->tx_queue_len = 0;
    dev->type = ARPHRD_LOOPBACK;
    dev->flags = IFF_LOOPBACK;
    dev->netdev_ops = &loopback_ops;
    dev->destructor = free_netdev;
}

} // namespace

int loopback_net_init(struct net *net)
{
    struct net_device *dev = netdev_alloc(nullptr, sizeof(LoopbackStats), "lo", loopback_setup, 1);
    if (!dev)
        return -ENOMEM;
    dev->ml_priv = netdev_priv(dev);
    dev_net_set(dev, net);
    if (int err = register_netdev(dev)) {
        free_netdev(dev);
        return err;
    }
    net->loopback_dev = dev;
    return 0;
}

} // namespace kernel
