#ifndef EMU_KERNEL_NET_NET_H
#define EMU_KERNEL_NET_NET_H

// The emulated network as the rest of the kernel sees it: namespaces (the initial one first, each
// with its loopback device), devices with counted references, /proc/net/dev. Its module API is
// linux/netdevice.h and net/net_namespace.h.

namespace kernel
{

struct module;

// At boot, once the proc tree is there: the initial namespace with its lo, and /proc/net/dev.
void net_boot();
// At shutdown, while the modules are still mapped: reports every device reference still held,
// then takes every namespace and device down without running module code.
void net_shutdown();
// After a module's cleanup, before its allocations are counted: reports as BUGs the device
// references it still holds, the devices it left registered or unfreed and the namespaces it
// made and still holds, and drops them.
void net_report_module_leaks(const struct module *owner);

} // namespace kernel

#endif
