// Host code (the console, host tests) asking for the kernel's own headers: not found.
#include <emu/process.h>

#include "kernel/sched.h"
