/*
 * board_net: its network devices, and the traffic and counters that lines give them and the
 * loopback devices. Nothing sends on a device of the board while it is down, as it stays: its
 * traffic comes from the control file, counted where the device's kind of statistics keeps it.
 */

#include <linux/bottom_half.h>
#include <linux/errno.h>
#include <linux/kernel.h>
#include <linux/list.h>
#include <linux/netdevice.h>
#include <linux/skbuff.h>
#include <linux/stddef.h>
#include <linux/string.h>

#include "board_net.h"

/* The largest packet a line sends on lo. */
#define BOARD_LO_PACKET_MAX 65535
/*
 * The most packets a line sends on lo: each goes through lo's transmit routine, and a write cannot
 * be interrupted, so a line is kept to a few tens of milliseconds.
 */
#define BOARD_LO_PACKETS_MAX 10000

/* Holds the registered devices in the order they were added. An entry is linked only after
   register_netdev succeeds and unlinked before unregister_netdev, so what board_dev_find returns
   is registered. */
static LIST_HEAD(board_devs);

/* Takes the packet over in every case: it is counted by the device's kind, freed and reported as
   sent, so the stack has nothing to requeue. A BOARD_NONE device counts nothing. */
static netdev_tx_t board_xmit(struct sk_buff *skb, struct net_device *dev)
{
    struct board_dev *bd = netdev_priv(dev);
    struct netdev_queue *txq;

    if (bd->stats == BOARD_OWN) {
        bd->own.tx_packets++;
        bd->own.tx_bytes += skb->len;
    } else if (bd->stats == BOARD_QUEUES) {
        txq = netdev_get_tx_queue(dev, skb_get_queue_mapping(skb));
        txq->tx_packets++;
        txq->tx_bytes += skb->len;
    }
    dev_kfree_skb(skb);
    return NETDEV_TX_OK;
}

static struct net_device_stats *board_own_stats(struct net_device *dev)
{
    struct board_dev *bd = netdev_priv(dev);

    return &bd->own;
}

/* Gives NULL, for no statistics, only while registered is set. During register_netdev and
   unregister_netdev the flag is 0, so a reading made then gets own, which nothing increments for
   this kind and so holds zeros. */
static struct net_device_stats *board_no_stats(struct net_device *dev)
{
    struct board_dev *bd = netdev_priv(dev);

    return bd->registered ? NULL : &bd->own;
}

/* With no ndo_get_stats the kernel's default reading applies, so this kind's counts go into
   dev->stats and the transmit queues, not into own. */
static const struct net_device_ops board_queue_ops = {
    .ndo_start_xmit = board_xmit,
};

static const struct net_device_ops board_own_ops = {
    .ndo_start_xmit = board_xmit,
    .ndo_get_stats = board_own_stats,
};

static const struct net_device_ops board_none_ops = {
    .ndo_start_xmit = board_xmit,
    .ndo_get_stats = board_no_stats,
};

static void board_setup(struct net_device *dev)
{
    ether_setup(dev);
}

/* The offset must come from offsetof on an unsigned long member of net_device_stats. It is in
   bytes, hence the step through char *, and is not checked. */
static unsigned long *counter_in(struct net_device_stats *stats, size_t offset)
{
    return (unsigned long *)((char *)stats + offset);
}

/* The board_dev lies in the net_device's private area, so free_netdev releases both. Operations
   and namespace are set before register_netdev, which makes the device visible and checks its name
   within that namespace. A failed registration comes before the linking, so the list needs no
   undoing. */
int board_dev_add(const char *line, const char *name, struct net *net, enum board_stats stats,
                  unsigned int queues)
{
    struct net_device *dev;
    struct board_dev *bd;
    int err;

    dev = alloc_netdev_mq(sizeof(struct board_dev), name, board_setup, queues);
    if (!dev)
        return board_net_refuse(line, -ENOMEM, "no memory for the device");
    bd = netdev_priv(dev);
    bd->dev = dev;
    bd->stats = stats;
    dev->netdev_ops = stats == BOARD_OWN    ? &board_own_ops
                      : stats == BOARD_NONE ? &board_none_ops
                                            : &board_queue_ops;
    dev_net_set(dev, net);
    err = register_netdev(dev);
    if (err) {
        free_netdev(dev);
        if (err == -EEXIST)
            return board_net_refuse(line, err, "a device %s is there already", name);
        return board_net_refuse(line, err, "register_netdev gave %d", err);
    }
    bd->registered = 1;
    list_add_tail(&bd->list, &board_devs);
    if (stats == BOARD_QUEUES)
        printk(KERN_INFO "board_net: %s added, %u transmit queue%s\n", dev->name, queues,
               queues == 1 ? "" : "s");
    else
        printk(KERN_INFO "board_net: %s added, %s statistics\n", dev->name,
               stats == BOARD_OWN ? "own" : "no");
    return 0;
}

/* A name is unique only within its namespace, so both must match: an eth0 in each of two
   namespaces makes two entries. */
struct board_dev *board_dev_find(struct net *net, const char *name)
{
    struct board_dev *bd;

    list_for_each_entry(bd, &board_devs, list) if (net_eq(dev_net(bd->dev), net) &&
                                                   !strcmp(bd->dev->name, name)) return bd;
    return NULL;
}

/* The latest first, so that each namespace loses its devices in the reverse of their order. */
void board_dev_remove_all(void)
{
    struct board_dev *bd;
    struct net_device *dev;

    while (!list_empty(&board_devs)) {
        bd = list_entry(board_devs.prev, struct board_dev, list);
        dev = bd->dev;
        /* bd is part of dev's own allocation, so it is unlinked and marked before free_netdev, and
           dev is read out of it first. */
        list_del(&bd->list);
        bd->registered = 0;
        unregister_netdev(dev);
        free_netdev(dev);
    }
}

static int no_stats(const char *line, struct board_dev *bd)
{
    return board_net_refuse(line, -EINVAL, "%s gives no statistics", bd->dev->name);
}

int board_dev_received(const char *line, struct board_dev *bd, unsigned long packets,
                       unsigned long bytes)
{
    struct net_device_stats *stats = bd->stats == BOARD_OWN ? &bd->own : &bd->dev->stats;

    if (bd->stats == BOARD_NONE)
        return no_stats(line, bd);
    stats->rx_packets += packets;
    stats->rx_bytes += bytes;
    return 0;
}

/* A negative queue means that none was chosen: a BOARD_OWN device accepts only that, a
   BOARD_QUEUES device takes it as queue 0. With 4 transmit queues, 0 to 3 are accepted and 4 is
   refused before a counter changes. */
int board_dev_sent(const char *line, struct board_dev *bd, unsigned long packets,
                   unsigned long bytes, int queue)
{
    struct net_device *dev = bd->dev;
    struct netdev_queue *txq;

    if (bd->stats == BOARD_NONE)
        return no_stats(line, bd);
    if (bd->stats == BOARD_OWN) {
        if (queue >= 0)
            return board_net_refuse(line, -EINVAL, "%s counts its own statistics, not per queue",
                                    dev->name);
        bd->own.tx_packets += packets;
        bd->own.tx_bytes += bytes;
        return 0;
    }
    if (queue < 0)
        queue = 0;
    if ((unsigned int)queue >= dev->num_tx_queues)
        return board_net_refuse(line, -EINVAL, "%s has no transmit queue %d (it has %u)", dev->name,
                                queue, dev->num_tx_queues);
    txq = netdev_get_tx_queue(dev, queue);
    txq->tx_packets += packets;
    txq->tx_bytes += bytes;
    return 0;
}

/* On a BOARD_QUEUES device tx_dropped goes to queue 0, beside the sent counts kept there; other
   counters go into dev->stats. */
int board_dev_count(const char *line, struct board_dev *bd, size_t counter, unsigned long n)
{
    struct net_device *dev = bd->dev;

    if (bd->stats == BOARD_NONE)
        return no_stats(line, bd);
    if (bd->stats == BOARD_OWN)
        *counter_in(&bd->own, counter) += n;
    else if (counter == offsetof(struct net_device_stats, tx_dropped))
        netdev_get_tx_queue(dev, 0)->tx_dropped += n;
    else
        *counter_in(&dev->stats, counter) += n;
    return 0;
}

/*
 * Packets go through lo's own transmit routine, which counts each of them once as sent and as
 * received. Each carries its share of the bytes behind an Ethernet header, which lo takes off
 * before it counts.
 */
int board_lo_sent(const char *line, struct net_device *lo, unsigned long packets,
                  unsigned long bytes)
{
    unsigned long i, len;
    struct sk_buff *skb;

    if (packets > BOARD_LO_PACKETS_MAX)
        return board_net_refuse(line, -EINVAL, "%s sends at most %d packets a line", lo->name,
                                BOARD_LO_PACKETS_MAX);
    if (packets && bytes / packets + (bytes % packets != 0) > BOARD_LO_PACKET_MAX)
        return board_net_refuse(line, -EINVAL, "a packet on %s holds at most %d bytes", lo->name,
                                BOARD_LO_PACKET_MAX);
    for (i = 0; i < packets; i++) {
        len = bytes / packets + (i < bytes % packets);
        skb = alloc_skb(ETH_HLEN + len, GFP_KERNEL);
        if (!skb)
            return board_net_refuse(line, -ENOMEM, "no memory for packet %lu of %lu", i + 1,
                                    packets);
        memset(skb_put(skb, ETH_HLEN + len), 0, ETH_HLEN + len);
        skb->dev = lo;
        /* The receive side runs as soon as the transmission is done. */
        local_bh_disable();
        lo->netdev_ops->ndo_start_xmit(skb, lo);
        local_bh_enable();
    }
    return 0;
}

/* lo refills these from its own counters at every reading: a count there would never show. */
static int counted_by_lo(size_t counter)
{
    return counter == offsetof(struct net_device_stats, rx_packets) ||
           counter == offsetof(struct net_device_stats, tx_packets) ||
           counter == offsetof(struct net_device_stats, rx_bytes) ||
           counter == offsetof(struct net_device_stats, tx_bytes) ||
           counter == offsetof(struct net_device_stats, rx_dropped) ||
           counter == offsetof(struct net_device_stats, rx_errors);
}

int board_lo_count(const char *line, struct net_device *lo, size_t counter, unsigned long n)
{
    if (counted_by_lo(counter))
        return board_net_refuse(line, -EINVAL, "%s keeps that counter itself", lo->name);
    *counter_in(&lo->stats, counter) += n;
    return 0;
}
