#ifndef _EMU_LINUX_ERRNO_H
#define _EMU_LINUX_ERRNO_H
#include "../asm/errno.h"
#endif
