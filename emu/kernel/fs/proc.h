#ifndef EMU_KERNEL_PROC_H
#define EMU_KERNEL_PROC_H

// The proc tree: entries made by create_proc_entry and proc_mkdir (module API, linux/proc_fs.h),
// texts the kernel itself serves (/proc/devices), and what a module left there at unload.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fs/node.h"
#include "linux/proc_fs.h"
#include "linux/wait.h"

namespace kernel
{

struct ProcNode : Node {
    ProcNode(std::string name, mode_t mode);
    ~ProcNode() override;
    ProcNode *as_proc() override { return this; }
    const struct file_operations *default_fops() const override;

    // What modules see; its emu field points back here.
    struct proc_dir_entry pde {
    };
    // The module that made the entry (null: the kernel).
    const struct module *owner = nullptr;
    // The kmalloc block that stands for the kernel's own record of the entry.
    void *record = nullptr;
    // A kernel text, made afresh at each read; entries of modules use pde.read_proc instead.
    std::function<std::string()> show;
    // Reads and writes in progress; removal waits for them, and later ones fail with -EIO.
    int users = 0;
    bool removed = false;
    wait_queue_head_t unload_wait;
};

inline ProcNode *proc_node_of(const struct proc_dir_entry *pde)
{
    return static_cast<ProcNode *>(pde->emu);
}

// At boot: the proc root (mounted at /proc) with "driver" and "devices".
std::shared_ptr<ProcNode> proc_root_init();
// At shutdown, before the tree goes: entries can no longer be made.
void proc_root_exit();

// A proc file whose whole text show() makes at each read (as the kernel's seq_file texts);
// null when the directory is missing or memory is short.
struct proc_dir_entry *proc_create_text(const char *name, struct proc_dir_entry *parent,
                                        std::function<std::string()> show);

// Paths under /proc ("driver/tolm") of the entries the module made and has not removed.
std::vector<std::string> proc_entries_owned_by(const struct module *owner);
// Removes them, as remove_proc_entry would: their callbacks were in the module's code, now gone.
void proc_drop_owned_by(const struct module *owner);

} // namespace kernel

#endif
