#ifndef TESTS_UNIT_NET_NET_FIXTURE_H
#define TESTS_UNIT_NET_NET_FIXTURE_H

// A freshly booted board per test, kernel code of the network run as system calls of its process
// "sh", and devices made the way a driver makes them.

#include <string>
#include <vector>

#include "board_fixture.h"
#include "kernel/syscall.h"
#include "linux/netdevice.h"
#include "net/net_namespace.h"

namespace net_test
{

using namespace kernel;

class NetTest : public board_test::BoardTest
{
  protected:
    // Runs body in the kernel as a system call of sh; its result.
    template <class F>
    long in_kernel(F body)
    {
        return emu::run(sh,
                        [&] { return kernel::syscall([&] { return static_cast<long>(body()); }); })
            .value;
    }

    // A registered Ethernet device with no private area: 0 or register_netdev's error in *err.
    static struct net_device *make_device(const char *name, const struct net_device_ops *ops,
                                          unsigned int queues = 1, struct net *net = &init_net,
                                          int *err = nullptr)
    {
        struct net_device *dev = alloc_netdev_mq(0, name, ether_setup, queues);
        if (!dev)
            return nullptr;
        dev->netdev_ops = ops;
        dev_net_set(dev, net);
        int result = register_netdev(dev);
        if (err)
            *err = result;
        if (result) {
            free_netdev(dev);
            return nullptr;
        }
        return dev;
    }

    static void remove_device(struct net_device *dev)
    {
        unregister_netdev(dev);
        free_netdev(dev);
    }

    // The names of a namespace's devices, in its order.
    static std::vector<std::string> device_names(struct net *net)
    {
        std::vector<std::string> names;
        struct net_device *dev;
        for_each_netdev(net, dev) names.push_back(dev->name);
        return names;
    }

    static std::vector<struct net *> namespaces()
    {
        std::vector<struct net *> all;
        struct net *net;
        for_each_net(net) all.push_back(net);
        return all;
    }
};

} // namespace net_test

#endif
