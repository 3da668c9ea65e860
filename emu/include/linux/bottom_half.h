#ifndef _EMU_LINUX_BOTTOM_HALF_H
#define _EMU_LINUX_BOTTOM_HALF_H

#include "compiler.h"

__KERNEL_API_BEGIN

/*
 * Holds off the network's receive work on this CPU. Packets the emulated network receives reach no
 * protocol, so there is no such work: the calls only mark where a driver of the board needs them.
 */
void local_bh_disable(void);
void local_bh_enable(void);

__KERNEL_API_END

#endif
