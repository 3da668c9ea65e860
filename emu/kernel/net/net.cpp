#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kernel/debug.h"
#include "net/net.h"
#include "net/netdev.h"
#include "net/netns.h"
#include "fs/proc.h"
#include "linux/proc_fs.h"

namespace kernel
{

void net_boot()
{
    netdev_boot();
    netns_boot();
    proc_mkdir("net", nullptr);
    proc_create_text("net/dev", nullptr, dev_proc_show);
}

void net_shutdown()
{
    for (struct net_device *dev : allocated_devices())
        if (const DeviceRecord &r = record_of(dev); netdev_holds(r) > 0)
            report_bug("BUG: network device %s still referenced at shutdown: %s", dev->name,
                       holders_text(r).c_str());
    // The modules' code may no longer run: devices go without their drivers' uninit or destructor.
    while (!allocated_devices().empty())
        netdev_release(allocated_devices().back());
    netns_shutdown();
}

} // namespace kernel
