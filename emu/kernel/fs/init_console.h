#ifndef EMU_KERNEL_INIT_CONSOLE_H
#define EMU_KERNEL_INIT_CONSOLE_H

// The files of init, the board's first process: /dev/console opened once, read-write, on
// descriptors 0, 1 and 2. Processes started from the host are its children and inherit the table,
// so they all share that one open file, as a busybox shell's children share the console.

namespace kernel
{

struct FileTable;

// At boot, once /dev/console exists. When the open fails, init goes on without files and the log
// says "Warning: unable to open an initial console."
void init_files_open();
// At shutdown, after the last process: init's descriptors are closed.
void init_files_close();
// The table a process started from the host inherits; null before boot.
const FileTable *init_files();

} // namespace kernel

#endif
