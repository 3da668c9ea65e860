#ifndef _EMU_LINUX_IOCTL_H
#define _EMU_LINUX_IOCTL_H
#include "../asm/ioctl.h"
#endif
