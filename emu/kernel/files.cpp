#include "emu/kernel/files.h"

namespace kernel {

// Placeholders until the file layer lands.
void vfs_init() {}
void files_init(Task *, Task *) {}
void files_exit(Task *) {}

} // namespace kernel
