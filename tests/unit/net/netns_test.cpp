/*
 * Tests drive copy_net_ns, get_net and put_net inside in_kernel bodies and carry what they saw out
 * in captured locals, so the expectations run after the system call has ended. Counts and the
 * namespace list are sampled between the calls, because a later put changes them. The starting
 * point is a fresh board, where init_net is alone in the list and holds one reference; expected
 * counts and list sizes build on that.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <emu/faults.h>
#include "linux/err.h"
#include "linux/errno.h"
#include "linux/kallsyms.h"
#include "net_fixture.h"

// Network namespaces: the initial one first in the list, each new one at the end with a loopback
// device of its own, taken down with its last reference.

namespace net_test
{
namespace
{

using ::testing::ElementsAre;

TEST_F(NetTest, TheBoardBootsWithTheInitialNamespaceAndItsLoopback)
{
    std::vector<struct net *> all;
    std::vector<std::string> names;
    int ifindex = 0;
    unsigned int flags = 0;
    in_kernel([&] {
        all = namespaces();
        names = device_names(&init_net);
        ifindex = init_net.loopback_dev->ifindex;
        flags = init_net.loopback_dev->flags;
        return 0;
    });
    EXPECT_THAT(all, ElementsAre(&init_net));
    EXPECT_THAT(names, ElementsAre("lo"));
    EXPECT_EQ(ifindex, 1);
    // Only the loopback bit is compared, so the test does not depend on which other flags the
    // device carries.
    EXPECT_EQ(flags & IFF_LOOPBACK, unsigned{IFF_LOOPBACK});
}

// Two namespaces are made because one alone could not tell appending from inserting right behind
// init_net.
TEST_F(NetTest, ANewNamespaceComesLastWithItsOwnLoopback)
{
    struct net *first = nullptr, *second = nullptr;
    std::vector<struct net *> all;
    std::vector<std::string> names;
    int count = 0;
    in_kernel([&] {
        first = copy_net_ns(CLONE_NEWNET, &init_net);
        second = copy_net_ns(CLONE_NEWNET, &init_net);
        all = namespaces();
        names = device_names(second);
        count = atomic_read(&second->count);
        return 0;
    });
    EXPECT_THAT(all, ElementsAre(&init_net, first, second));
    EXPECT_THAT(names, ElementsAre("lo"));
    // The one reference is the caller's: copy_net_ns hands it over, and a single put_net would end
    // the namespace. It is never put here, so second can still be read after the call.
    EXPECT_EQ(count, 1);
    EXPECT_NE(second->loopback_dev, init_net.loopback_dev);
    EXPECT_EQ(dev_net(second->loopback_dev), second);
}

TEST_F(NetTest, WithoutCloneNewnetTheSameNamespaceComesBackWithAReference)
{
    struct net *same = nullptr;
    int count = 0;
    in_kernel([&] {
        same = copy_net_ns(0, &init_net);
        // Read before the put: the reference the board starts with plus the one just taken make 2.
        count = atomic_read(&init_net.count);
        put_net(same);
        return 0;
    });
    EXPECT_EQ(same, &init_net);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(in_kernel([&] { return static_cast<long>(namespaces().size()); }), 1);
}

// Its lo goes with it; a device still there goes on in the initial namespace, under the name of
// its index when its own is taken there.
TEST_F(NetTest, TheLastPutTakesTheNamespaceDown)
{
    std::vector<struct net *> all;
    std::vector<std::string> names;
    std::string fallback;
    bool alive_while_held = false;
    in_kernel([&] {
        struct net *net = copy_net_ns(CLONE_NEWNET, &init_net);
        make_device("eth0", nullptr, 1, &init_net);
        struct net_device *clash = make_device("eth0", nullptr, 1, net);
        make_device("eth1", nullptr, 1, net);
        // The name is built while clash is known to be alive and before the teardown renames it.
        fallback = "dev" + std::to_string(clash->ifindex);
        // The count goes from 1 to 2 here, back to 1 with the first put, and to 0 with the second,
        // which starts the teardown.
        get_net(net);
        put_net(net);
        alive_while_held = namespaces().size() == 2;
        put_net(net);
        all = namespaces();
        names = device_names(&init_net);
        return 0;
    });
    EXPECT_TRUE(alive_while_held);
    EXPECT_THAT(all, ElementsAre(&init_net));
    // Moved devices join the end of the initial list in their old order. Only the first has to
    // change its name, since eth1 is free there.
    EXPECT_THAT(names, ElementsAre("lo", "eth0", fallback, "eth1"));
}

TEST_F(NetTest, ANamespaceNeedsMemory)
{
    long err = 0;
    std::size_t count = 0;
    // Armed just before the call, so that the allocation that fails is one made by copy_net_ns.
    emu::fail_kmalloc_next();
    in_kernel([&] {
        struct net *net = copy_net_ns(CLONE_NEWNET, &init_net);
        err = IS_ERR(net) ? PTR_ERR(net) : 0;
        count = namespaces().size();
        return 0;
    });
    EXPECT_EQ(err, -ENOMEM);
    EXPECT_EQ(count, 1u);
    // A failed copy must leave no reference behind on the namespace it was asked to copy.
    EXPECT_EQ(atomic_read(&init_net.count), 1);
}

TEST_F(NetTest, TheInitialNamespaceNeverGoes)
{
    in_kernel([] {
        put_net(&init_net);
        return 0;
    });
    // Dropping the only reference takes the count to 0; the kernel reports that and keeps the
    // namespace listed.
    EXPECT_THAT(emu::take_bug_reports(),
                ElementsAre(::testing::HasSubstr("initial network namespace lost its last")));
    EXPECT_EQ(in_kernel([&] { return static_cast<long>(namespaces().size()); }), 1);
}

// Callback for kallsyms_on_each_symbol: 0 goes on to the next symbol, any other value ends the
// walk and becomes its result. data points to the unsigned long that receives the address.
int find_symbol(void *data, const char *name, struct module *mod, unsigned long address)
{
    // A symbol with a module is passed over, so a module's function of the same name cannot match.
    if (mod || std::strcmp(name, "copy_net_ns"))
        return 0;
    *static_cast<unsigned long *>(data) = address;
    return 1;
}

// The kernel does not export copy_net_ns; a module finds it through kallsyms.
TEST_F(NetTest, KallsymsFindsTheNamespaceMaker)
{
    unsigned long address = 0;
    long found = in_kernel([&] { return kallsyms_on_each_symbol(find_symbol, &address); });
    EXPECT_EQ(found, 1);
    EXPECT_EQ(address, reinterpret_cast<unsigned long>(&copy_net_ns));
}

} // namespace
} // namespace net_test
