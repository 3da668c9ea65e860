#include <map>
#include <string>
#include <utility>

#include "kernel/debug.h"
#include "net/netdev.h"
#include "linux/kernel.h"
#include "linux/netdevice.h"

namespace kernel
{

namespace
{

// The kernel's dev_seq_printf_stats, which sums some counters into one column. It would follow a
// null statistics record into an oops; here the device's line is left out and the oops reported,
// once for the device rather than at every read of the file.
std::string device_line(struct net_device *dev)
{
    const struct net_device_stats *s = dev_get_stats(dev);
    if (!s) {
        if (std::exchange(record_of(dev).no_stats_reported, true))
            return {};
        report_bug("BUG: unable to handle kernel NULL pointer dereference in dev_seq_show: %s "
                   "gives no statistics",
                   dev->name);
        return {};
    }
    char line[256];
    snprintf(line, sizeof line,
             "%6s:%8lu %7lu %4lu %4lu %4lu %5lu %10lu %9lu "
             "%8lu %7lu %4lu %4lu %4lu %5lu %7lu %10lu\n",
             dev->name, s->rx_bytes, s->rx_packets, s->rx_errors,
             s->rx_dropped + s->rx_missed_errors, s->rx_fifo_errors,
             s->rx_length_errors + s->rx_over_errors + s->rx_crc_errors + s->rx_frame_errors,
             s->rx_compressed, s->multicast, s->tx_bytes, s->tx_packets, s->tx_errors,
             s->tx_dropped, s->tx_fifo_errors, s->collisions,
             s->tx_carrier_errors + s->tx_aborted_errors + s->tx_window_errors +
                 s->tx_heartbeat_errors,
             s->tx_compressed);
    return line;
}

} // namespace

std::string dev_proc_show()
{
    std::string text =
        "Inter-|   Receive                                                |  Transmit\n"
        " face |bytes    packets errs drop fifo frame compressed multicast|bytes    "
        "packets errs drop fifo colls carrier compressed\n";
    struct net_device *dev;
    for_each_netdev(&init_net, dev) text += device_line(dev);
    return text;
}

} // namespace kernel
