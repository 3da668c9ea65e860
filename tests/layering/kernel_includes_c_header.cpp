// A kernel file that brings in the C library's open flags before the kernel API's: the board's
// names cannot be declared over the host's.
#include <fcntl.h>

#include "linux/fcntl.h"
