#include <linux/errno.h>
#include <linux/kernel.h>
#include <linux/module.h>
#include <linux/moduleparam.h>
#include <linux/netdevice.h>
#include <net/net_namespace.h>

MODULE_LICENSE("GPL");

static char *device = "lo";
module_param(device, charp, 0);
/* Not 0: the reference is still held when the module goes. */
static int leak;
module_param(leak, int, 0);

static struct net_device *held;

int init_module(void)
{
    held = dev_get_by_name(&init_net, device);
    return held ? 0 : -ENODEV;
}

void cleanup_module(void)
{
    if (!leak)
        dev_put(held);
}
