#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fs/chrdev.h"
#include "fs/open_file.h"
#include "fs/poll.h"
#include "fs/proc.h"
#include "kernel/debug.h"
#include "kernel/timer.h"
#include "mm/slab.h"
#include "module/module_list.h"
#include "net/net.h"
#include "linux/kernel.h"
#include "linux/timer.h"

namespace kernel
{

namespace
{

// The module's mapped image, or one of the kmalloc blocks it still holds.
bool in_module_memory(const ModuleRecord &m, const std::vector<SlabBlock> &blocks, const void *p)
{
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const auto base = reinterpret_cast<std::uintptr_t>(m.base);
    if (at >= base && at - base < m.size)
        return true;
    return std::any_of(blocks.begin(), blocks.end(), [at](const SlabBlock &b) {
        const auto start = reinterpret_cast<std::uintptr_t>(b.block);
        return at >= start && at - start < b.size;
    });
}

std::string file_path(struct file *filp)
{
    const Node &node = *node_of(filp);
    return node.parent ? path_of(node) : "(deleted)";
}

// Timers, polls and open files that would run the module's code, or use its memory, once it is
// gone.
void report_module_users(const ModuleRecord &m, const std::vector<SlabBlock> &blocks)
{
    const char *name = m.name.c_str();
    for (struct timer_list *t : armed_timers()) {
        const void *fn = reinterpret_cast<const void *>(t->function);
        if (!in_module_memory(m, blocks, t) && !in_module_memory(m, blocks, fn))
            continue;
        report_bug("BUG: %s: timer still pending at unload (function %s)", name,
                   code_location(fn).c_str());
        del_timer(t);
    }
    auto going = [&](const void *p) { return in_module_memory(m, blocks, p); };
    for (struct file *filp : polls_leave_queues(going))
        report_bug("BUG: %s: a poll of %s still waits on its queue at unload", name,
                   file_path(filp).c_str());
    for (struct file *filp : all_open_files()) {
        if (!going(filp->f_op))
            continue;
        report_bug("BUG: %s: open file %s still uses its operations at unload", name,
                   file_path(filp).c_str());
        file_lose_operations(filp);
    }
}

} // namespace

// What the module left is dropped after the report: its callbacks and tables were in its code,
// which is about to be unmapped, and a later load of the module must not be charged with it.
void report_module_leaks(const ModuleRecord &m)
{
    const char *name = m.name.c_str();
    report_module_users(m, slab_blocks(m.mod));
    // Before the allocations: what the module left in the network is freed with its blocks.
    net_report_module_leaks(m.mod);
    if (const std::vector<SlabBlock> blocks = slab_blocks(m.mod); !blocks.empty()) {
        report_bug("BUG: %s: %zu kmalloc block%s not freed at unload", name, blocks.size(),
                   blocks.size() == 1 ? "" : "s");
        for (const SlabBlock &b : blocks)
            printk(KERN_ERR "%s: %zu bytes at %p\n", name, b.size, b.block);
        slab_free_all(m.mod);
    }
    for (const ChrdevRegion &r : chrdev_owned_by(m.mod))
        report_bug("BUG: %s: character device %u (%s) still registered at unload", name, r.major,
                   r.name.c_str());
    chrdev_drop_owned_by(m.mod);
    for (const std::string &path : proc_entries_owned_by(m.mod))
        report_bug("BUG: %s: proc entry /proc/%s not removed at unload", name, path.c_str());
    proc_drop_owned_by(m.mod);
}

} // namespace kernel
