// Compiled as the driver's C++ part is: a kernel header must not be found, so the C++ part can
// reach the kernel only through tolm_kapi.h.
#include <linux/fs.h>

#include "tolm_kapi.h"
