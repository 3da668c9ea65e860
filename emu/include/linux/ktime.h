#ifndef _LINUX_KTIME_H
#define _LINUX_KTIME_H
#include "time.h"
#endif
