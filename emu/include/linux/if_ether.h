/*
 * Ethernet sizes in bytes: a full frame is 14 + 1500 = 1514.
 */
#ifndef _EMU_LINUX_IF_ETHER_H
#define _EMU_LINUX_IF_ETHER_H

#define ETH_ALEN      6
#define ETH_HLEN      14
#define ETH_ZLEN      60
#define ETH_DATA_LEN  1500
#define ETH_FRAME_LEN 1514

#endif
