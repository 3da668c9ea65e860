#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fs/chrdev.h"
#include "kernel/debug.h"
#include "module/module_list.h"
#include "fs/proc.h"
#include "mm/slab.h"
#include "net/net.h"
#include "linux/kernel.h"

namespace kernel
{

// What the module left is dropped after the report: its callbacks and tables were in its code,
// which is about to be unmapped, and a later load of the module must not be charged with it.
void report_module_leaks(const ModuleRecord &m)
{
    const char *name = m.name.c_str();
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
