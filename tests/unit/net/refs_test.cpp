#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "linux/errno.h"
#include "net_fixture.h"

// Device references: dev_get_by_name takes one, dev_put drops it; the kernel reports one that is
// dropped twice, still held when the device is unregistered, when its holder unloads or when the
// board shuts down.

namespace net_test
{
namespace
{

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST_F(NetTest, LookupTakesAReferenceAndPutDropsIt)
{
    std::vector<int> counts;
    struct net_device *found = nullptr, *missing = nullptr;
    in_kernel([&] {
        struct net_device *lo = init_net.loopback_dev;
        counts.push_back(atomic_read(&lo->refcnt));
        found = dev_get_by_name(&init_net, "lo");
        counts.push_back(atomic_read(&lo->refcnt));
        missing = dev_get_by_name(&init_net, "eth0");
        dev_put(found);
        counts.push_back(atomic_read(&lo->refcnt));
        return 0;
    });
    // The registration holds one of its own.
    EXPECT_THAT(counts, ElementsAre(1, 2, 1));
    EXPECT_EQ(found, init_net.loopback_dev);
    EXPECT_EQ(missing, nullptr);
}

// A name is compared over at most IFNAMSIZ bytes: sixteen without a zero byte match nothing and
// are read no further (the sanitizer sees the block end there); bytes after a zero do not count.
TEST_F(NetTest, NamesAreComparedWithinSixteenBytes)
{
    auto full = std::make_unique<char[]>(IFNAMSIZ);
    std::memcpy(full.get(), "lo0123456789abcd", IFNAMSIZ);
    auto lo_then_junk = std::make_unique<char[]>(IFNAMSIZ);
    std::memcpy(lo_then_junk.get(), "lo\0junkjunkjunk!", IFNAMSIZ);
    struct net_device *sixteen = nullptr, *terminated = nullptr;
    in_kernel([&] {
        sixteen = dev_get_by_name(&init_net, full.get());
        terminated = dev_get_by_name(&init_net, lo_then_junk.get());
        if (terminated)
            dev_put(terminated);
        return 0;
    });
    EXPECT_EQ(sixteen, nullptr);
    EXPECT_EQ(terminated, init_net.loopback_dev);
}

TEST_F(NetTest, EachNamespaceAnswersForItsOwnDevices)
{
    struct net *other = nullptr;
    struct net_device *in_init = nullptr, *in_other = nullptr, *eth_in_init = nullptr;
    in_kernel([&] {
        other = copy_net_ns(CLONE_NEWNET, &init_net);
        make_device("eth0", nullptr, 1, other);
        in_init = dev_get_by_name(&init_net, "lo");
        in_other = dev_get_by_name(other, "lo");
        eth_in_init = dev_get_by_name(&init_net, "eth0");
        dev_put(in_init);
        dev_put(in_other);
        return 0;
    });
    EXPECT_EQ(in_init, init_net.loopback_dev);
    EXPECT_EQ(in_other, other->loopback_dev);
    EXPECT_NE(in_init, in_other);
    EXPECT_EQ(eth_in_init, nullptr);
}

TEST_F(NetTest, AnExtraPutIsReportedAndChangesNothing)
{
    int count = 0;
    in_kernel([&] {
        dev_put(init_net.loopback_dev);
        count = atomic_read(&init_net.loopback_dev->refcnt);
        return 0;
    });
    EXPECT_EQ(count, 1);
    EXPECT_THAT(emu::take_bug_reports(), ElementsAre(HasSubstr("dev_put of lo")));
}

TEST_F(NetTest, UnregisteringAHeldDeviceIsReportedAndTheDeviceGoes)
{
    std::vector<std::string> names;
    in_kernel([&] {
        struct net_device *dev = make_device("eth0", nullptr);
        dev_hold(dev);
        remove_device(dev);
        names = device_names(&init_net);
        return 0;
    });
    EXPECT_THAT(names, ElementsAre("lo"));
    EXPECT_THAT(
        emu::take_bug_reports(),
        ElementsAre("unregister_netdevice: waiting for eth0 to become free. Usage count = 1"));
    EXPECT_THAT(new_log(), ::testing::Contains("eth0: references held: 1 by the kernel"));
}

TEST_F(NetTest, AModuleThatKeepsAReferenceIsReportedAtUnload)
{
    struct Case {
        const char *params;
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {"", {}},
        {"leak=1", {"BUG: net_ref: 1 reference on network device lo not dropped at unload"}},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(insmod("net_ref", c.params), 0) << c.params;
        EXPECT_EQ(in_kernel([] { return atomic_read(&init_net.loopback_dev->refcnt); }), 2);
        ASSERT_EQ(rmmod("net_ref"), 0);
        EXPECT_EQ(emu::take_bug_reports(), c.reports) << c.params;
        // Reported or not, the reference is gone with its holder.
        EXPECT_EQ(in_kernel([] { return atomic_read(&init_net.loopback_dev->refcnt); }), 1);
    }
}

TEST_F(NetTest, AModuleLookingUpAMissingDeviceHoldsNothing)
{
    EXPECT_EQ(insmod("net_ref", "device=eth9"), -ENODEV);
    EXPECT_EQ(in_kernel([] { return atomic_read(&init_net.loopback_dev->refcnt); }), 1);
}

TEST_F(NetTest, AReferenceStillHeldAtShutdownIsReported)
{
    ASSERT_EQ(insmod("net_ref", "leak=1"), 0);
    emu::shutdown();
    EXPECT_THAT(emu::take_bug_reports(),
                ElementsAre("BUG: network device lo still referenced at shutdown: 1 by net_ref"));
}

} // namespace
} // namespace net_test
