// Host code asking for the kernel API that modules see: not found either.
#include <emu/process.h>

#include "linux/slab.h"
