#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/files.h"
#include "host/shared_objects.h"
#include "kernel/ksyms.h"
#include "module/caller_module.h"
#include "module/module_list.h"
#include "module/module_params.h"
#include "linux/errno.h"
#include "linux/irqflags.h"
#include "linux/jiffies.h"
#include "linux/kernel.h"
#include "linux/string.h"

namespace kernel
{

namespace
{

// Undefined symbols of the compiler's own runtime (sanitizer instrumentation), not kernel symbols.
bool compiler_runtime(std::string_view link_name)
{
    for (std::string_view prefix : {"__asan_", "__ubsan_", "__sanitizer_"})
        if (link_name.starts_with(prefix))
            return true;
    return false;
}

// The export of that name by a loaded module, and the module.
const ModuleExport *module_export(const std::string &name, ModuleRecord **owner)
{
    for (const auto &m : modules())
        for (const ModuleExport &e : m->exports)
            if (e.name == name) {
                *owner = m.get();
                return &e;
            }
    return nullptr;
}

struct Found {
    bool found;
    ModuleRecord *owner; // null: the kernel's own export
};

// The definition a module binds to: the kernel's exports first, then those of loaded modules.
// GPL-only ones are invisible to a module whose licence is not GPL-compatible.
Found find_symbol(const ModuleImport &import, bool gplok)
{
    if (const KernelSymbol *k = ksym_find(import.name.c_str())) {
        // A routine the kernel links under a name of its own is not reached by its plain name:
        // that would bind to the C library's routine of the same name.
        const bool renamed =
            import.link_name == import.name &&
            host::global_symbol((__KERNEL_LINK_PREFIX + import.name).c_str()) != nullptr;
        if (!renamed && (gplok || !k->gpl_only))
            return {true, nullptr};
        return {false, nullptr};
    }
    if (import.link_name != import.name)
        return {false, nullptr};
    ModuleRecord *owner = nullptr;
    const ModuleExport *e = module_export(import.name, &owner);
    if (e && (gplok || !e->gpl_only))
        return {true, owner};
    return {false, nullptr};
}

int strong_try_module_get(ModuleRecord *m)
{
    if (m->state == ModuleState::coming)
        return -EBUSY;
    return try_module_get(m->mod) ? 0 : -ENOENT;
}

// Records that a uses b and takes a reference on b; waits a while for b to finish its init.
bool use_module(ModuleRecord *a, ModuleRecord *b)
{
    if (!b || std::find(a->uses.begin(), a->uses.end(), b) != a->uses.end())
        return true;
    int err = 0;
    if (wait_event_interruptible_timeout(module_wq(), (err = strong_try_module_get(b)) != -EBUSY,
                                         30 * HZ) <= 0) {
        printk("%s: gave up waiting for init of module %s.\n", a->name.c_str(), b->name.c_str());
        return false;
    }
    if (err)
        return false;
    b->users.push_front(a);
    a->uses.push_back(b);
    return true;
}

long resolve_symbols(ModuleRecord *m, const ModuleFile &file)
{
    long err = 0;
    for (const ModuleImport &import : file.imports) {
        if (compiler_runtime(import.link_name))
            continue;
        const Found f = find_symbol(import, !m->proprietary);
        if (f.found && use_module(m, f.owner))
            continue;
        if (import.weak)
            continue;
        printk(KERN_WARNING "%s: Unknown symbol %s\n", m->name.c_str(), import.name.c_str());
        err = -ENOENT;
    }
    return err;
}

long verify_export_symbols(const ModuleRecord *m)
{
    for (const ModuleExport &e : m->exports) {
        ModuleRecord *owner = nullptr;
        if (ksym_find(e.name.c_str()) || module_export(e.name, &owner)) {
            printk(KERN_ERR "%s: exports duplicate symbol %s (owned by %s)\n", m->name.c_str(),
                   e.name.c_str(), owner ? owner->name.c_str() : "kernel");
            return -ENOEXEC;
        }
    }
    return 0;
}

// The symbols the loader uses are where the file says: the hash tables that dlsym follows lead to
// the very entries that were checked.
bool symbols_found(const ModuleRecord *m, const ModuleFile &file)
{
    std::uintptr_t bias = 0;
    if (!host::object_load_bias(m->handle, &bias))
        return false;
    for (const auto &[name, value] : file.symbol_values)
        if (reinterpret_cast<std::uintptr_t>(host::object_symbol(m->handle, name.c_str())) !=
            bias + value)
            return false;
    return true;
}

long map_module(ModuleRecord *m, const ModuleFile &file)
{
    if (host::object_mapped(m->path.c_str())) {
        printk(KERN_ERR "%s: an earlier load is still mapped\n", m->name.c_str());
        return -ENOEXEC;
    }
    m->handle = host::object_load(m->path.c_str());
    if (!m->handle) {
        printk(KERN_ERR "%s: cannot map: %s\n", m->name.c_str(), host::load_error().c_str());
        return -ENOEXEC;
    }
    if (!symbols_found(m, file)) {
        printk(KERN_ERR "%s: its hash tables do not lead to its symbols\n", m->name.c_str());
        host::object_close(m->handle);
        m->handle = nullptr;
        return -ENOEXEC;
    }
    std::uintptr_t start = 0, end = 0;
    if (!host::object_extent(m->handle, &start, &end)) {
        printk(KERN_ERR "%s: cannot find where it is mapped\n", m->name.c_str());
        host::object_close(m->handle);
        m->handle = nullptr;
        return -ENOEXEC;
    }
    m->mod = static_cast<struct module *>(host::object_symbol(m->handle, "__this_module"));
    m->mod->emu = m;
    host::ObjectAddress where{};
    host::object_at(m->mod, &where);
    m->base = where.base;
    module_code_add(m->mod, start, end);
    m->init = reinterpret_cast<int (*)()>(host::object_symbol(m->handle, "init_module"));
    m->exit = reinterpret_cast<void (*)()>(host::object_symbol(m->handle, "cleanup_module"));
    return 0;
}

long set_params(ModuleRecord *m, const ModuleFile &file)
{
    std::vector<const struct kernel_param *> params;
    for (const std::string &record : file.param_records)
        params.push_back(static_cast<const struct kernel_param *>(
            host::object_symbol(m->handle, record.c_str())));
    return parse_module_args(m->name.c_str(), m->args.get(), params);
}

// The file's absolute name: what is read is what is mapped, and a bare name is a file of the
// working directory, not a library on the dynamic linker's search path.
std::string canonical_path(const char *path)
{
    return host::real_path(path);
}

// Everything before init: read the file, bind it, map it, set its parameters. With module_mutex
// held; on success the module is in the list, coming, holding its initial reference.
long load_module(const char *path, const char *uargs, ModuleRecord **loaded)
{
    const std::string real_path = canonical_path(path);
    ModuleFile file;
    std::string complaint;
    if (long err = read_module_file(real_path.c_str(), file, &complaint)) {
        if (!complaint.empty())
            printk(KERN_WARNING "%s\n", complaint.c_str());
        return err;
    }
    if (file.foreign)
        return -ENOEXEC;
    if (!file.unmappable.empty()) {
        if (file.truncated)
            printk(KERN_ERR "Module len %llu truncated\n",
                   static_cast<unsigned long long>(file.file_size));
        else
            printk(KERN_ERR "%s: not a loadable object: %s\n", file.name.c_str(),
                   file.unmappable.c_str());
        return -ENOEXEC;
    }
    if (!file.pinned_by.empty()) {
        printk(KERN_ERR "%s: would stay mapped after unload (%s)\n", file.name.c_str(),
               file.pinned_by.front().c_str());
        return -ENOEXEC;
    }
    // dlopen would run them at once, before the parameters are set and outside init_module.
    if (file.constructors) {
        printk(KERN_ERR "%s: has static constructors\n", file.name.c_str());
        return -ENOEXEC;
    }
    auto m = std::make_unique<ModuleRecord>();
    m->name = file.name;
    m->path = real_path;
    m->size = file.size;
    m->init_size = file.init_size;
    m->exports = file.exports;
    const std::size_t len = strlen(uargs);
    m->args = std::make_unique<char[]>(len + 1);
    memcpy(m->args.get(), uargs, len + 1);

    if (find_module(m->name.c_str()))
        return -EEXIST;

    const std::string license = file.info("license").value_or("unspecified");
    if (!license_is_gpl_compatible(license.c_str())) {
        m->proprietary = true;
        taint_proprietary(m->name.c_str(), license.c_str());
    }

    long err = resolve_symbols(m.get(), file);
    if (!err)
        err = verify_export_symbols(m.get());
    if (!err)
        err = map_module(m.get(), file);
    if (err) {
        module_unuse_all(*m);
        return err;
    }
    m->refs = 1;
    m->waiter = current;
    ModuleRecord *linked = link_module(std::move(m));
    if (long perr = set_params(linked, file)) {
        free_module(linked);
        return perr;
    }
    *loaded = linked;
    return 0;
}

// Runs init_module; interrupts it left disabled are reported and enabled again, as the kernel's
// initcall check does.
int do_init(ModuleRecord *m)
{
    const int ret = m->init();
    if (irqs_disabled()) {
        printk("initcall init_module+0x0/0x%llx [%s] returned with disabled interrupts \n",
               static_cast<unsigned long long>(m->init_size), m->name.c_str());
        local_irq_enable();
    }
    return ret;
}

} // namespace

long sys_init_module(const char *path, const char *args)
{
    if (!path || !args)
        return -EFAULT;
    if (down_interruptible(&module_mutex()) != 0)
        return -EINTR;
    ModuleRecord *m = nullptr;
    long err = load_module(path, args, &m);
    up(&module_mutex());
    if (err)
        return err;

    const int ret = m->init ? do_init(m) : 0;
    if (ret < 0) {
        m->state = ModuleState::going;
        module_put(m->mod);
        down(&module_mutex());
        free_module(m);
        up(&module_mutex());
        wake_up(&module_wq());
        return ret;
    }
    if (ret > 0)
        printk(KERN_WARNING "%s: '%s'->init suspiciously returned %d, it should follow 0/-E "
                            "convention\n%s: loading module anyway...\n",
               __func__, m->name.c_str(), ret, __func__);
    m->state = ModuleState::live;
    wake_up(&module_wq());
    down(&module_mutex());
    // The initial reference, held while init ran.
    module_put(m->mod);
    up(&module_mutex());
    return 0;
}

} // namespace kernel
