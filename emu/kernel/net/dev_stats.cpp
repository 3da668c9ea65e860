/*
 * Gives a device's statistics from the driver's own callback if it has one, and otherwise from
 * dev->stats, refreshed with the sums over the transmit queues. The callback's result is passed on
 * as it is, null included.
 */
#include "kernel/ksyms.h"
#include "linux/netdevice.h"

namespace kernel
{

extern "C" const struct net_device_stats *dev_get_stats(struct net_device *dev)
{
    const struct net_device_ops *ops = dev->netdev_ops;
    if (ops && ops->ndo_get_stats)
        return ops->ndo_get_stats(dev);
    // A driver without statistics of its own may count its transmissions per queue.
    unsigned long tx_bytes = 0, tx_packets = 0, tx_dropped = 0;
    for (unsigned int i = 0; i < dev->num_tx_queues; ++i) {
        const struct netdev_queue *txq = netdev_get_tx_queue(dev, i);
        tx_bytes += txq->tx_bytes;
        tx_packets += txq->tx_packets;
        tx_dropped += txq->tx_dropped;
    }
    struct net_device_stats *stats = &dev->stats;
    // If all three sums are zero, the counters a driver keeps directly in dev->stats stay.
    if (tx_bytes || tx_packets || tx_dropped) {
        stats->tx_bytes = tx_bytes;
        stats->tx_packets = tx_packets;
        stats->tx_dropped = tx_dropped;
    }
    return stats;
}
KERNEL_EXPORT(dev_get_stats);

} // namespace kernel
