#ifndef _EMU_LINUX_SIGNAL_H
#define _EMU_LINUX_SIGNAL_H
#include "../asm/signal.h"
#endif
