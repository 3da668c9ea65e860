/*
 * Link-layer type numbers, as Linux keeps them in a net_device's type.
 */
#ifndef _EMU_LINUX_IF_ARP_H
#define _EMU_LINUX_IF_ARP_H

#include "netdevice.h"

#define ARPHRD_ETHER    1
#define ARPHRD_LOOPBACK 772

#endif
