#ifndef _EMU_LINUX_NETDEVICE_H
#define _EMU_LINUX_NETDEVICE_H

#include "types.h"
#include "kernel.h"
#include "list.h"
#include "if.h"
#include "if_ether.h"
#include "skbuff.h"
#include "../asm/atomic.h"
#include "../net/net_namespace.h"

#define MAX_ADDR_LEN   32
#define NETDEV_ALIGN   32
#define NET_RX_SUCCESS 0
#define NET_RX_DROP    1

__KERNEL_API_BEGIN

enum netdev_tx {
    NETDEV_TX_OK = 0,
    NETDEV_TX_BUSY,
    NETDEV_TX_LOCKED = -1,
};
typedef enum netdev_tx netdev_tx_t;

/* A device's counters, in this order; unsigned long, so 32 bits on the board. */
struct net_device_stats {
    unsigned long rx_packets;
    unsigned long tx_packets;
    unsigned long rx_bytes;
    unsigned long tx_bytes;
    unsigned long rx_errors;
    unsigned long tx_errors;
    unsigned long rx_dropped;
    unsigned long tx_dropped;
    unsigned long multicast;
    unsigned long collisions;
    unsigned long rx_length_errors;
    unsigned long rx_over_errors;
    unsigned long rx_crc_errors;
    unsigned long rx_frame_errors;
    unsigned long rx_fifo_errors;
    unsigned long rx_missed_errors;
    unsigned long tx_aborted_errors;
    unsigned long tx_carrier_errors;
    unsigned long tx_fifo_errors;
    unsigned long tx_heartbeat_errors;
    unsigned long tx_window_errors;
    unsigned long rx_compressed;
    unsigned long tx_compressed;
};

struct net_device;

/* One transmit queue of a device, with what a driver without statistics of its own counts there. */
struct netdev_queue {
    struct net_device *dev;
    unsigned long state;
    unsigned long trans_start;
    unsigned long tx_bytes;
    unsigned long tx_packets;
    unsigned long tx_dropped;
};

struct net_device_ops {
    int (*ndo_init)(struct net_device *dev);
    void (*ndo_uninit)(struct net_device *dev);
    int (*ndo_open)(struct net_device *dev);
    int (*ndo_stop)(struct net_device *dev);
    netdev_tx_t (*ndo_start_xmit)(struct sk_buff *skb, struct net_device *dev);
    /* The device's statistics; without it dev_get_stats answers with the device's record. */
    struct net_device_stats *(*ndo_get_stats)(struct net_device *dev);
};

/* Where a device is in its life: registration and unregistration move it on. The kernel declares
 * this within struct net_device; outside it, C++ code names the states the same way as C code. */
enum netdev_reg_state {
    NETREG_UNINITIALIZED = 0,
    NETREG_REGISTERED,
    NETREG_UNREGISTERING,
    NETREG_UNREGISTERED,
    NETREG_RELEASED,
    NETREG_DUMMY,
};

struct net_device {
    char name[IFNAMSIZ];
    unsigned long state;
    /* In its namespace's dev_base_head, in the order of registration. */
    struct list_head dev_list;
    unsigned long features;
    int ifindex;
    int iflink;
    struct net_device_stats stats;
    const struct net_device_ops *netdev_ops;
    unsigned int flags;
    unsigned mtu;
    unsigned short type;
    unsigned short hard_header_len;
    unsigned char addr_len;
    struct netdev_queue *_tx;
    unsigned int num_tx_queues;
    unsigned int real_num_tx_queues;
    unsigned long tx_queue_len;
    unsigned long trans_start;
    atomic_t refcnt;
    enum netdev_reg_state reg_state;
    void (*destructor)(struct net_device *dev);
    struct net *nd_net;
    void *ml_priv;
    /* The emulated kernel's record of the device. */
    void *emu;
};

static inline struct netdev_queue *netdev_get_tx_queue(const struct net_device *dev,
                                                       unsigned int index)
{
    return &dev->_tx[index];
}

static inline struct net *dev_net(const struct net_device *dev)
{
    return dev->nd_net;
}

static inline void dev_net_set(struct net_device *dev, struct net *net)
{
    dev->nd_net = net;
}

/* The driver's private area, allocated with the device after it. */
static inline void *netdev_priv(const struct net_device *dev)
{
    return (char *)dev + ALIGN(sizeof(struct net_device), NETDEV_ALIGN);
}

/*
 * A zeroed device in the initial namespace with sizeof_priv bytes of private area and queue_count
 * transmit queues; setup(dev) runs on it before it is returned. name may hold one "%d", which
 * registration replaces by the lowest free number. Null when memory is short.
 */
struct net_device *alloc_netdev_mq(int sizeof_priv, const char *name,
                                   void (*setup)(struct net_device *), unsigned int queue_count);
#define alloc_netdev(sizeof_priv, name, setup) alloc_netdev_mq(sizeof_priv, name, setup, 1)
/* Frees a device that was never registered or has been unregistered. */
void free_netdev(struct net_device *dev);
void ether_setup(struct net_device *dev);

/* Lists the device at the end of its namespace: 0, -EINVAL for a bad name, -EEXIST for a taken
 * one, or the error of the driver's ndo_init. */
int register_netdev(struct net_device *dev);
/* Unlists the device; a reference still held on it then is reported. */
void unregister_netdev(struct net_device *dev);

/* The device of that name (compared over at most IFNAMSIZ bytes) in the namespace, with a
 * reference the caller drops with dev_put; null when there is none. */
struct net_device *dev_get_by_name(struct net *net, const char *name);
/* The same without a reference. */
struct net_device *__dev_get_by_name(struct net *net, const char *name);
/* The references are counted by holder, so that one still held at unload or shutdown is reported.
 */
void dev_hold(struct net_device *dev);
void dev_put(struct net_device *dev);

/*
 * The device's statistics operation when it has one (its answer may be null); else the device's
 * own record, whose transmit counters are first refilled from the sums over its transmit queues
 * when one of those sums is not zero.
 */
const struct net_device_stats *dev_get_stats(struct net_device *dev);

/* Hands a received packet to the network, which consumes it. */
int netif_rx(struct sk_buff *skb);

__KERNEL_API_END

#define for_each_netdev(net, d) list_for_each_entry(d, &(net)->dev_base_head, dev_list)

#endif
