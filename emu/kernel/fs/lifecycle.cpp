/*
 * Builds and drops the file tree, and gives each task its descriptor table. A new table is a copy
 * whose filled slots each take a reference on the shared open file, and files_exit puts them back
 * one by one.
 */
#include <bitset>
#include <condition_variable>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fs/lifecycle.h"
#include "fs/chrdev.h"
#include "fs/fd_table.h"
#include "fs/open_file.h"
#include "fs/init_console.h"
#include "fs/proc.h"
#include "kernel/sched.h"

namespace kernel
{

void vfs_init()
{
    vfs_exit();
    auto root = std::make_shared<Node>("", S_IFDIR | 0755, 0);
    set_root(root);
    add_child(*root, std::make_shared<Node>("dev", S_IFDIR | 0755, 0));
    add_child(*root, proc_root_init());
}

void vfs_exit()
{
    proc_root_exit();
    set_root(nullptr);
    chrdev_reset();
}

void files_init(Task *task, Task *parent)
{
    auto *files = new FileTable;
    const FileTable *from = parent ? parent->files : init_files();
    if (from) {
        *files = *from;
        for (size_t i = 0; i < files->fd.size(); i++) {
            // An open still running in the parent has not made its file yet.
            files->reserved[i] = false;
            // The copy duplicated bare pointers. Without this reference, the first table to close
            // would free files the other still uses.
            if (files->fd[i])
                get_file(files->fd[i]);
        }
    }
    task->files = files;
}

void files_exit(Task *task)
{
    FileTable *files = task->files;
    if (!files)
        return;
    // Detached before any release runs, so task->files does not lead to a half-closed table.
    task->files = nullptr;
    for (struct file *filp : files->fd)
        if (filp)
            filp_close(filp, files);
    delete files;
}

} // namespace kernel
