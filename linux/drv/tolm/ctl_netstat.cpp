#include "ctl_command.h"
#include "trace.h"

namespace
{

/* A device found by name, with the reference the lookup took and its statistics record. */
struct found_device {
    tolm_k_netdev *dev;
    tolm_k_net_stats *stats;
};

/*
 * The first namespace, in the kernel's order, whose device of that name gives a statistics
 * record. The name is taken over its 16 bytes only, with a terminator of its own, so a name
 * without a zero byte is looked up and traced as those 16 characters. A device that gives no
 * record is put back and the walk goes on; found, the device's reference is the caller's to drop.
 */
bool find_device(const if_name *name, found_device *found)
{
    char text[TOLM_IF_NAME_SIZE + 1];

    tolm_k_memcpy(text, name->name, TOLM_IF_NAME_SIZE);
    text[TOLM_IF_NAME_SIZE] = '\0';
    for (tolm_k_net *net = tolm_k_net_first(); net; net = tolm_k_net_next(net)) {
        tolm_k_netdev *dev = tolm_k_dev_get_by_name(net, text);
        if (!dev)
            continue;
        tolm_k_net_stats *stats = tolm_k_dev_get_stats(dev);
        if (!stats) {
            TRACE(TRACE_CRIT, "parce if <%s>: NO STATS!\n", tolm_k_netdev_name(dev));
            tolm_k_dev_put(dev);
            continue;
        }
        found->dev = dev;
        found->stats = stats;
        return true;
    }
    TRACE(TRACE_CRIT, "IOCTL-Interface name not found: <%s>\n", text);
    return false;
}

/* Monotonic time in microseconds, in 64-bit arithmetic. */
tolm_u64 monotonic_us()
{
    tolm_k_timespec now;

    tolm_k_ktime_get_ts(&now);
    return static_cast<tolm_u64>(now.tv_sec) * 1000000u + static_cast<tolm_u64>(now.tv_nsec / 1000);
}

} // namespace

/*
 * A copy that faults fails the command with -EFAULT: a request only partly read is not acted on,
 * and a reply that did not reach the caller is not a success.
 */
extern "C" int tolm_ioctl_netinfo(void *arg)
{
    netinfo_request request;
    tolm_u32 counters[TOLM_NETINFO_COUNTERS];
    found_device found;

    static_assert(sizeof(counters) == sizeof(request.u.counters), "the reply holds every counter");
    if (tolm_k_copy_from_user(&request, arg, sizeof(request)))
        return -TOLM_K_EFAULT;
    if (!find_device(&request.u.if_name, &found))
        return -TOLM_K_EFAULT;
    const tolm_u64 now = monotonic_us();
    tolm_k_net_stats_read(found.stats, counters);
    tolm_k_memcpy(&request.u.counters, counters, sizeof(counters));
    request.timestamp_us_high = static_cast<tolm_u32>(now >> 32);
    request.timestamp_us_low = static_cast<tolm_u32>(now);
    tolm_k_dev_put(found.dev);
    if (tolm_k_copy_to_user(arg, &request, sizeof(request)))
        return -TOLM_K_EFAULT;
    return 0;
}

/*
 * A device without statistics of its own has its transmit counters refilled from its queues'
 * sums, so the queues are cleared too: the next TOLM_IOC_NETINFO reads zero until traffic comes.
 */
extern "C" int ctl_reset_stats(void *arg)
{
    if_name name;
    found_device found;

    if (tolm_k_copy_from_user(&name, arg, sizeof(name)))
        return -TOLM_K_EFAULT;
    if (!find_device(&name, &found))
        return -TOLM_K_EFAULT;
    tolm_k_net_stats_clear(found.stats);
    const unsigned int queues = tolm_k_netdev_num_tx_queues(found.dev);
    for (unsigned int i = 0; i < queues; i++)
        tolm_k_netdev_tx_queue_clear(found.dev, i);
    tolm_k_dev_put(found.dev);
    return 0;
}
