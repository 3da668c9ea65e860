#ifndef BOARD_NET_H
#define BOARD_NET_H

/*
 * board_net: the board's network driver as a stand-in. Its devices are real network devices
 * whose traffic and counters a script sets through /proc/board/net, in the initial network
 * namespace or in namespaces it makes.
 */

#include <linux/if.h>
#include <linux/list.h>
#include <linux/netdevice.h>
#include <net/net_namespace.h>

/* How a device of the board keeps its statistics. */
enum board_stats {
    BOARD_QUEUES, /* no statistics operation: the device's record and its transmit queues */
    BOARD_OWN,    /* a statistics operation that answers with a record of the driver's own */
    BOARD_NONE,   /* a statistics operation that gives no record */
};

/* The private area of each device. */
struct board_dev {
    struct list_head list;
    struct net_device *dev;
    enum board_stats stats;
    /* A BOARD_NONE device gives no record only while registered: the kernel's own notices of its
     * registration and unregistration need one. */
    int registered;
    struct net_device_stats own;
};

/* Namespaces are known to the control file by the names it gave them. */
#define BOARD_NETNS_NAME_LEN 16

struct board_netns {
    struct list_head list;
    char name[BOARD_NETNS_NAME_LEN];
    struct net *net;
};

/* A write of the control file: whole lines of words. */
int board_net_run(char *text);

/* The refusal of a line: the log says why, the write fails with err. */
int board_net_refuse(const char *line, int err, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));

/* Namespaces (net_namespaces.c). */
struct board_netns *board_netns_find(const char *name);
int board_netns_make(const char *line, const char *name);
void board_netns_release_all(void);

/* Devices (net_devices.c). */
int board_dev_add(const char *line, const char *name, struct net *net, enum board_stats stats,
                  unsigned int queues);
struct board_dev *board_dev_find(struct net *net, const char *name);
void board_dev_remove_all(void);
/* Traffic: a device's counters, or packets sent through lo's transmit routine. */
int board_dev_received(const char *line, struct board_dev *bd, unsigned long packets,
                       unsigned long bytes);
int board_dev_sent(const char *line, struct board_dev *bd, unsigned long packets,
                   unsigned long bytes, int queue);
int board_dev_count(const char *line, struct board_dev *bd, size_t counter, unsigned long n);
int board_lo_sent(const char *line, struct net_device *lo, unsigned long packets,
                  unsigned long bytes);
int board_lo_count(const char *line, struct net_device *lo, size_t counter, unsigned long n);

/* The 23 counters by name: offsets into struct net_device_stats (net_control.c). */
int board_counter_offset(const char *name, size_t *offset);

#endif
