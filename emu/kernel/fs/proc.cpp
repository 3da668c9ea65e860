/*
 * Builds and takes down the proc tree. Creation goes through proc_create, which finds the parent
 * directory, then allocates and links the ProcNode; callers get its pde, whose emu field leads
 * back to the node. The exported calls record the calling module as owner, so what a module leaves
 * behind can be listed and dropped. Removal goes through unlink_entry, which waits for running
 * reads and writes. proc_root_init must come first, since a null parent stands for proc_root.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fs/proc.h"
#include "module/caller_module.h"
#include "fs/chrdev.h"
#include "kernel/debug.h"
#include "kernel/ksyms.h"
#include "fs/node_fops.h"
#include "linux/kernel.h"
#include "linux/slab.h"
#include "linux/string.h"

namespace kernel
{

namespace
{

ProcNode *proc_root = nullptr;

// The kernel's xlate_proc_name: follows the directories named before the last '/' from *dir;
// *last is what follows it. The kernel would also descend into a regular entry; here a component
// must be a directory.
bool xlate_proc_name(const char *name, ProcNode **dir, const char **last)
{
    // For "driver/tolm" the loop looks up "driver" and leaves *last at "tolm"; a name without a
    // slash keeps the starting directory. On failure neither output is written.
    ProcNode *de = *dir;
    const char *cp = name;
    for (const char *next; (next = strchr(cp, '/')) != nullptr; cp = next + 1) {
        std::shared_ptr<Node> child = child_named(*de, std::string(cp, next));
        if (!child || !child->is_dir())
            return false;
        de = child->as_proc();
    }
    *dir = de;
    *last = cp;
    return true;
}

ProcNode *dir_of(struct proc_dir_entry *parent)
{
    return parent ? proc_node_of(parent) : proc_root;
}

// The kernel's __proc_create and proc_register: a duplicate name is warned about and registered
// anyway, in front, so lookups find the new entry.
ProcNode *proc_create(const char *name, mode_t mode, struct proc_dir_entry *parent,
                      const struct module *owner)
{
    if (!name || !*name)
        return nullptr;
    ProcNode *dir = dir_of(parent);
    const char *fn = nullptr;
    // A name ending in a slash, such as "driver/", leaves fn empty and is refused here.
    if (!dir || !dir->is_dir() || !xlate_proc_name(name, &dir, &fn) || !*fn)
        return nullptr;
    size_t len = strlen(fn);
    // Allocated before the node, so a failure leaves nothing to undo; ~ProcNode frees it.
    void *record = kmalloc(sizeof(struct proc_dir_entry) + len + 1, GFP_KERNEL);
    if (!record)
        return nullptr;
    auto entry = std::make_shared<ProcNode>(fn, mode);
    entry->record = record;
    entry->owner = owner;
    if (child_named(*dir, fn)) {
        report_bug("WARNING: at proc_register()");
        printk(KERN_WARNING "proc_dir_entry '%s/%s' already registered\n", dir->pde.name, fn);
    }
    entry->pde.parent = &dir->pde;
    add_child(*dir, entry);
    return entry.get();
}

// The path under /proc, as the leak report names it.
std::string proc_path(const Node &node)
{
    std::string path = node.name;
    for (const Node *n = node.parent; n && n != proc_root; n = n->parent)
        path = n->name + "/" + path;
    return path;
}

// Lists a directory before its children, and enters directories of other owners too, since a
// module may put entries in "driver". The shared_ptrs in out let callers unlink after the walk,
// not while a children list is being iterated.
void collect_owned(Node &dir, const struct module *owner, std::vector<std::shared_ptr<Node>> &out)
{
    for (const auto &child : dir.children) {
        if (ProcNode *p = child->as_proc(); p && p->owner == owner)
            out.push_back(child);
        collect_owned(*child, owner, out);
    }
}

// The caller must hold a shared_ptr to de, because the node is still used after it leaves the
// tree.
void unlink_entry(ProcNode &de)
{
    remove_child(de);
    // Set before the wait: EntryUse then turns new calls away, and the last running one sees the
    // flag and wakes unload_wait. Once the wait ends, no read or write is inside the entry's
    // callbacks.
    de.removed = true;
    if (de.users > 0)
        wait_event(de.unload_wait, de.users == 0);
}

} // namespace

ProcNode::ProcNode(std::string node_name, mode_t mode)
    : Node(std::move(node_name), static_cast<umode_t>(mode), 0)
{
    // Points into the node's own string, so name must not change while the entry lives.
    pde.name = name.c_str();
    pde.mode = mode;
    pde.emu = this;
    init_waitqueue_head(&unload_wait);
}

ProcNode::~ProcNode()
{
    kfree(record);
}

const struct file_operations *ProcNode::default_fops() const
{
    return is_dir() ? &dir_fops : &proc_file_fops;
}

extern "C" struct proc_dir_entry *create_proc_entry(const char *name, mode_t mode,
                                                    struct proc_dir_entry *parent)
{
    // Missing bits are filled in: mode 0 becomes a regular file with 0444, 0644 only gains
    // S_IFREG, and a directory without permissions gets 0555.
    if (S_ISDIR(mode)) {
        if ((mode & S_IALLUGO) == 0)
            mode |= S_IRUGO | S_IXUGO;
    } else {
        if ((mode & S_IFMT) == 0)
            mode |= S_IFREG;
        if ((mode & S_IALLUGO) == 0)
            mode |= S_IRUGO;
    }
    // The return address must be taken here, in the exported function; inside proc_create it would
    // point into this code, not the module's.
    ProcNode *entry = proc_create(name, mode, parent, module_of_code(__builtin_return_address(0)));
    return entry ? &entry->pde : nullptr;
}
KERNEL_EXPORT(create_proc_entry);

extern "C" struct proc_dir_entry *proc_mkdir(const char *name, struct proc_dir_entry *parent)
{
    ProcNode *entry = proc_create(name, S_IFDIR | S_IRUGO | S_IXUGO, parent,
                                  module_of_code(__builtin_return_address(0)));
    return entry ? &entry->pde : nullptr;
}
KERNEL_EXPORT(proc_mkdir);

extern "C" void remove_proc_entry(const char *name, struct proc_dir_entry *parent)
{
    ProcNode *dir = dir_of(parent);
    const char *fn = nullptr;
    if (!name || !dir || !xlate_proc_name(name, &dir, &fn))
        return;
    std::shared_ptr<Node> victim = child_named(*dir, fn); // keeps it alive through the removal
    if (!victim)
        return;
    ProcNode &de = *victim->as_proc();
    unlink_entry(de);
    if (!de.children.empty()) {
        report_bug("WARNING: at remove_proc_entry()");
        printk(KERN_WARNING
               "remove_proc_entry: removing non-empty directory '%s/%s', leaking at least '%s'\n",
               dir->pde.name, de.pde.name, de.children.front()->name.c_str());
    }
}
KERNEL_EXPORT(remove_proc_entry);

struct proc_dir_entry *proc_create_text(const char *name, struct proc_dir_entry *parent,
                                        std::function<std::string()> show)
{
    ProcNode *entry = proc_create(name, S_IFREG | S_IRUGO, parent, nullptr);
    if (!entry)
        return nullptr;
    entry->show = std::move(show);
    return &entry->pde;
}

std::vector<std::string> proc_entries_owned_by(const struct module *owner)
{
    std::vector<std::string> paths;
    if (!owner || !proc_root)
        return paths;
    std::vector<std::shared_ptr<Node>> owned;
    collect_owned(*proc_root, owner, owned);
    for (const auto &node : owned)
        paths.push_back(proc_path(*node));
    return paths;
}

void proc_drop_owned_by(const struct module *owner)
{
    if (!owner || !proc_root)
        return;
    std::vector<std::shared_ptr<Node>> owned;
    collect_owned(*proc_root, owner, owned);
    // Deepest first, so a directory is empty by the time it goes.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
        unlink_entry(*(*it)->as_proc());
}

std::shared_ptr<ProcNode> proc_root_init()
{
    auto root = std::make_shared<ProcNode>("proc", S_IFDIR | S_IRUGO | S_IXUGO);
    root->pde.name = "/proc";
    // Set before the two calls below, whose null parent resolves to it.
    proc_root = root.get();
    proc_mkdir("driver", nullptr);
    proc_create_text("devices", nullptr, chrdev_show);
    return root;
}

void proc_root_exit()
{
    // From here a null parent resolves to null, so creation at the top level fails and the owner
    // lookups return empty-handed.
    proc_root = nullptr;
}

} // namespace kernel
