#ifndef _EMU_LINUX_KTIME_H
#define _EMU_LINUX_KTIME_H
#include "time.h"
#endif
