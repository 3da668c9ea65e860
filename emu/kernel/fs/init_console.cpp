/*
 * Keeps the descriptor table that processes started from the host copy; each boot drops an earlier
 * table before making its own.
 */
#include <memory>
#include <string>
#include <vector>

#include "fs/init_console.h"
#include "fs/fd_table.h"
#include "fs/open_file.h"
#include "fs/vfs.h"
#include "linux/kernel.h"

namespace kernel
{

namespace
{

FileTable *init_table = nullptr;

} // namespace

void init_files_open()
{
    init_files_close();
    init_table = new FileTable;
    struct file *console = nullptr;
    if (do_filp_open("/dev/console", O_RDWR, 0, &console)) {
        printk(KERN_WARNING "Warning: unable to open an initial console.\n");
        return;
    }
    init_table->install(init_table->alloc_fd(false), console);
    // The open's one reference went to descriptor 0. Descriptors 1 and 2 each take another, since
    // init_files_close puts one per filled slot, three in all.
    for (int dup = 0; dup < 2; dup++) {
        get_file(console);
        init_table->install(init_table->alloc_fd(false), console);
    }
}

void init_files_close()
{
    if (!init_table)
        return;
    for (struct file *filp : init_table->fd)
        if (filp)
            filp_close(filp, init_table);
    delete init_table;
    init_table = nullptr;
}

const FileTable *init_files()
{
    return init_table;
}

} // namespace kernel
