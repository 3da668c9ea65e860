#ifndef _EMU_LINUX_FCNTL_H
#define _EMU_LINUX_FCNTL_H
#include "../asm/fcntl.h"
#endif
