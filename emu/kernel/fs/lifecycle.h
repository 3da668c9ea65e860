#ifndef EMU_KERNEL_FS_LIFECYCLE_H
#define EMU_KERNEL_FS_LIFECYCLE_H

// What the task and boot code need of the file layer.

namespace kernel
{

struct Task;

// At boot, before the first process: the root of the file tree, /dev and the proc tree, and no
// character devices. Whatever an earlier boot left is dropped.
void vfs_init();
// At shutdown, after the last process has closed its files: frees the tree and the registrations.
void vfs_exit();
// A new process gets a file table: a copy of the parent's, or without a parent of init's (the
// console on 0, 1 and 2); the copy shares the open files.
void files_init(Task *task, Task *parent);
// An exiting process closes every file it holds; a file goes when its last reference does. Runs as
// the exiting task, holding the CPU, since releases run driver code that may sleep.
void files_exit(Task *task);

} // namespace kernel

#endif
