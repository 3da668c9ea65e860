/*
 * Drives the device layer inside in_kernel and checks what came back: error codes, names,
 * counters, log lines and bug reports. Tables cover the name rules and the driver's init, while
 * the other tests play out a sequence of calls. Some operations answer from globals (init_result,
 * stats_hidden), so a test has to set these before make_device, which already calls the operations
 * during registration. Misuse is expected to be reported rather than to crash, and
 * take_bug_reports hands over the reports in order.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "net/netdev.h"
#include "linux/errno.h"
#include "net_fixture.h"

// Devices: allocation, registration with its name rules, unregistration, the loopback device's
// counting, and /proc/net/dev.

namespace net_test
{
namespace
{

using ::testing::ElementsAre;
using ::testing::HasSubstr;

struct NameCase {
    const char *name;
    std::vector<std::string> existing; // registered first
    int result;
    // Empty when registration is refused, as got is then not assigned.
    const char *registered; // the name it got
};

void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << "'" << c.name << "'";
}

class DeviceNames : public NetTest, public testing::WithParamInterface<NameCase>
{
};

TEST_P(DeviceNames, RegistrationTakesValidFreeNames)
{
    const NameCase &c = GetParam();
    int err = 0;
    std::string got;
    in_kernel([&] {
        for (const std::string &name : c.existing)
            make_device(name.c_str(), nullptr);
        // The name is read back from the device because a pattern such as eth%d is replaced on
        // registration.
        if (struct net_device *dev = make_device(c.name, nullptr, 1, &init_net, &err))
            got = dev->name;
        return 0;
    });
    EXPECT_EQ(err, c.result);
    EXPECT_EQ(got, c.registered);
}

// A %d takes the lowest free number: with eth0 and eth2 present, eth%d becomes eth1. One %d is
// accepted, also in mid-name, but %s or a second %d is -EINVAL. The longest name here has 15
// characters, and lo is taken although the case registers nothing first.
INSTANTIATE_TEST_SUITE_P(
    Table, DeviceNames,
    testing::Values(NameCase{"eth0", {}, 0, "eth0"},
                    NameCase{"abcdefghijklmno", {}, 0, "abcdefghijklmno"},
                    NameCase{"lo", {}, -EEXIST, ""}, NameCase{"eth0", {"eth0"}, -EEXIST, ""},
                    NameCase{"", {}, -EINVAL, ""}, NameCase{".", {}, -EINVAL, ""},
                    NameCase{"..", {}, -EINVAL, ""}, NameCase{"a/b", {}, -EINVAL, ""},
                    NameCase{"a b", {}, -EINVAL, ""}, NameCase{"eth%d", {}, 0, "eth0"},
                    NameCase{"eth%d", {"eth0", "eth2"}, 0, "eth1"},
                    NameCase{"x%dy", {"x0y"}, 0, "x1y"}, NameCase{"eth%s", {}, -EINVAL, ""},
                    NameCase{"%d%d", {}, -EINVAL, ""}));

TEST_F(NetTest, AllocationRefusesWhatCannotBeADevice)
{
    struct net_device *too_long = nullptr, *no_queue = nullptr;
    in_kernel([&] {
        // Sixteen characters leave no room for the terminating null, which is a bug report; zero
        // queues is only a log line. Both give null.
        too_long = alloc_netdev_mq(0, "abcdefghijklmnop", ether_setup, 1);
        no_queue = alloc_netdev_mq(0, "eth0", ether_setup, 0);
        return 0;
    });
    EXPECT_EQ(too_long, nullptr);
    EXPECT_EQ(no_queue, nullptr);
    EXPECT_THAT(emu::take_bug_reports(),
                ElementsAre(HasSubstr("alloc_netdev of the 16-character")));
    EXPECT_THAT(new_log(),
                ::testing::Contains("alloc_netdev: Unable to allocate device with zero queues."));
}

TEST_F(NetTest, ADeviceHasItsQueuesAndPrivateArea)
{
    struct net_device *dev = nullptr;
    in_kernel([&] {
        dev = alloc_netdev_mq(24, "eth0", ether_setup, 3);
        return 0;
    });
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(dev->num_tx_queues, 3u);
    for (unsigned int i = 0; i < 3; ++i)
        EXPECT_EQ(netdev_get_tx_queue(dev, i)->dev, dev);
    // Equal remainders mean that the private area starts a multiple of NETDEV_ALIGN bytes after
    // the device, however the device itself is aligned.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(netdev_priv(dev)) % NETDEV_ALIGN,
              reinterpret_cast<std::uintptr_t>(dev) % NETDEV_ALIGN);
    EXPECT_EQ(dev_net(dev), &init_net);
    EXPECT_EQ(dev->mtu, 1500u);
    in_kernel([&] {
        // Never registered, so it is freed without being unregistered first.
        free_netdev(dev);
        return 0;
    });
}

int init_result;
int uninits;

int test_init(struct net_device *)
{
    return init_result;
}

void test_uninit(struct net_device *)
{
    ++uninits;
}

const struct net_device_ops init_ops = {.ndo_init = test_init, .ndo_uninit = test_uninit};

// The driver's init runs first; its failure is the registration's (a positive one is -EIO), and
// its uninit undoes it when the kernel refuses the device.
TEST_F(NetTest, RegistrationRunsTheDriversInitAndUninit)
{
    struct Case {
        int init;
        const char *name;
        int result;
        int uninits;
    };
    // A failed init leaves nothing to undo, so uninits stays 0 for -ENOMEM and 3. For lo the init
    // succeeds, then the name proves taken and uninit runs once. The name eth1 can be tried twice
    // because the first try is refused.
    const Case cases[] = {{0, "eth0", 0, 0},
                          {-ENOMEM, "eth1", -ENOMEM, 0},
                          {3, "eth1", -EIO, 0},
                          {0, "lo", -EEXIST, 1}};
    for (const Case &c : cases) {
        int err = 0;
        in_kernel([&] {
            init_result = c.init;
            uninits = 0;
            make_device(c.name, &init_ops, 1, &init_net, &err);
            return 0;
        });
        EXPECT_EQ(err, c.result) << c.name << " " << c.init;
        EXPECT_EQ(uninits, c.uninits) << c.name << " " << c.init;
    }
}

// Four misuses give four reports in call order: a second registration, a free while registered, a
// free after remove_device, and unregistering eth1, which was never registered. The refused free
// leaves the device in place for remove_device, and the last free_netdev is proper and brings no
// report.
TEST_F(NetTest, MisusedRegistrationsAreReported)
{
    in_kernel([&] {
        struct net_device *dev = make_device("eth0", nullptr);
        register_netdev(dev);
        free_netdev(dev);
        remove_device(dev);
        free_netdev(dev);
        struct net_device *never = alloc_netdev_mq(0, "eth1", ether_setup, 1);
        unregister_netdev(never);
        free_netdev(never);
        return 0;
    });
    EXPECT_THAT(emu::take_bug_reports(),
                ElementsAre(HasSubstr("register_netdev of eth0, which was registered before"),
                            HasSubstr("free_netdev of eth0, which is still registered"),
                            HasSubstr("which is no allocated device"), HasSubstr("device eth1/")));
}

// What lo sends it receives: one count, without the link header, in both directions.
TEST_F(NetTest, LoopbackCountsEachPacketAsSentAndReceived)
{
    struct net_device_stats stats {
    };
    in_kernel([&] {
        struct net_device *lo = init_net.loopback_dev;
        // With a 14-byte link header the packets count 100, 0 and 5 bytes, 105 in all: the last is
        // shorter than a header and counts at its full length.
        for (unsigned int len : {ETH_HLEN + 100, ETH_HLEN + 0, 5}) {
            struct sk_buff *skb = alloc_skb(len, GFP_KERNEL);
            skb_put(skb, len);
            lo->netdev_ops->ndo_start_xmit(skb, lo);
        }
        // lo does not count collisions itself, so a value put in the record must come through the
        // reading.
        lo->stats.collisions = 4;
        stats = *dev_get_stats(lo);
        return 0;
    });
    EXPECT_EQ(stats.rx_packets, 3u);
    EXPECT_EQ(stats.tx_packets, 3u);
    EXPECT_EQ(stats.rx_bytes, 105u);
    EXPECT_EQ(stats.tx_bytes, 105u);
    EXPECT_EQ(stats.collisions, 4u);
}

// A reset of lo's record lasts only until the next reading: lo refills what it counts itself.
TEST_F(NetTest, LoopbackRefillsItsRecordAtEveryReading)
{
    struct net_device_stats stats {
    };
    in_kernel([&] {
        struct net_device *lo = init_net.loopback_dev;
        struct sk_buff *skb = alloc_skb(ETH_HLEN + 10, GFP_KERNEL);
        skb_put(skb, ETH_HLEN + 10);
        lo->netdev_ops->ndo_start_xmit(skb, lo);
        lo->stats.multicast = 2;
        *const_cast<struct net_device_stats *>(dev_get_stats(lo)) = {};
        // The second reading restores the packet and its 10 bytes, but multicast stays 0 because
        // the reset wiped it and lo keeps no count of its own for it.
        stats = *dev_get_stats(lo);
        return 0;
    });
    EXPECT_EQ(stats.rx_packets, 1u);
    EXPECT_EQ(stats.tx_bytes, 10u);
    EXPECT_EQ(stats.multicast, 0u);
}

// Columns that sum several counters: drop (+ missed), frame (the four receive errors), carrier
// (the four transmit errors).
TEST_F(NetTest, ProcNetDevShowsTheInitialNamespaceInItsColumns)
{
    std::string text;
    in_kernel([&] {
        struct net_device *dev = make_device("eth0", nullptr);
        // Walks the record as an array of unsigned long, giving each counter its position from 1,
        // so a swapped column shows. Receive drop is then 7 + 16 = 23, frame 11 + 12 + 13 + 14 =
        // 50 and carrier 17 + 18 + 20 + 21 = 76.
        unsigned long *counter = &dev->stats.rx_packets;
        for (unsigned long i = 0; i < sizeof(dev->stats) / sizeof(unsigned long); ++i)
            counter[i] = i + 1;
        // eth9 lives in a second namespace and must not appear in the text.
        struct net *other = copy_net_ns(CLONE_NEWNET, &init_net);
        make_device("eth9", nullptr, 1, other);
        text = dev_proc_show();
        return 0;
    });
    EXPECT_EQ(text, "Inter-|   Receive                                                |  Transmit\n"
                    " face |bytes    packets errs drop fifo frame compressed multicast|bytes    "
                    "packets errs drop fifo colls carrier compressed\n"
                    "    lo:       0       0    0    0    0     0          0         0        0 "
                    "      0    0    0    0     0       0          0\n"
                    "  eth0:       3       1    5   23   15    50         22         9        4 "
                    "      2    6    8   19    10      76         23\n");
}

bool stats_hidden;

struct net_device_stats *maybe_stats(struct net_device *dev)
{
    return stats_hidden ? nullptr : &dev->stats;
}

const struct net_device_ops maybe_ops = {.ndo_get_stats = maybe_stats};

// A device whose statistics operation gives none would oops the kernel's reader.
TEST_F(NetTest, ProcNetDevReportsADeviceWithoutStatistics)
{
    std::string text;
    in_kernel([&] {
        // Registration reads the statistics too, so they are hidden only afterwards; otherwise it
        // would add a report of its own.
        stats_hidden = false;
        make_device("eth0", &maybe_ops);
        stats_hidden = true;
        text = dev_proc_show();
        stats_hidden = false;
        return 0;
    });
    // The device's whole line is left out, not printed with zeros.
    EXPECT_THAT(text, ::testing::Not(HasSubstr("eth0")));
    EXPECT_THAT(emu::take_bug_reports(), ElementsAre(HasSubstr("eth0 gives no statistics")));
}

// So would the notices of its registration and unregistration, which carry its statistics.
TEST_F(NetTest, RegisteringADeviceWithoutStatisticsIsReported)
{
    in_kernel([&] {
        // Hidden across both calls, so each notice brings its report; the second one shows that
        // the device was registered all the same.
        stats_hidden = true;
        remove_device(make_device("eth0", &maybe_ops));
        stats_hidden = false;
        return 0;
    });
    EXPECT_THAT(emu::take_bug_reports(),
                ElementsAre(HasSubstr("at registration of eth0, which gives no statistics"),
                            HasSubstr("at unregistration of eth0, which gives no statistics")));
}

} // namespace
} // namespace net_test
