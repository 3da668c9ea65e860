#ifndef _LINUX_FCNTL_H
#define _LINUX_FCNTL_H
#include "../asm/fcntl.h"
#endif
