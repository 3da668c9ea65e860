#ifndef EMU_KERNEL_MODULE_RECORD_H
#define EMU_KERNEL_MODULE_RECORD_H

// Loadable modules: the loader's record of each module and what the rest of the kernel asks of it.
// A module is a shared object mapped with dlopen, so every load starts from the file's pristine
// data and an unload (dlclose) leaves nothing behind.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "module/module_file.h"
#include "linux/module.h"
#include "linux/sched.h"

namespace kernel
{

enum class ModuleState {
    coming, // init_module is running
    live,
    going, // being unloaded, or its init failed
};

struct ModuleRecord {
    std::string name;
    std::string path;
    // The module's THIS_MODULE, inside its own data; its emu field points back here.
    struct module *mod = nullptr;
    void *handle = nullptr;
    const void *base = nullptr; // where the dynamic linker mapped it
    std::uint64_t size = 0;
    std::uint64_t init_size = 0;
    ModuleState state = ModuleState::coming;
    int (*init)() = nullptr;
    void (*exit)() = nullptr;
    // Sum of the gets and puts; module_refcount shows it unsigned, as the kernel does.
    long refs = 0;
    bool proprietary = false; // its licence is not GPL-compatible
    std::vector<ModuleExport> exports;
    // Modules bound to this one's exports, the latest first; each holds a reference on it.
    std::list<ModuleRecord *> users;
    // Modules whose exports this one is bound to.
    std::vector<ModuleRecord *> uses;
    // The load command line; string parameters point into it.
    std::unique_ptr<char[]> args;
    // The task waiting in delete_module for the count to drop to zero.
    struct task_struct *waiter = nullptr;

    // An init but no cleanup: the module stays for good (there is no forced unload).
    bool permanent() const { return init && !exit; }
};

// The loaded modules, the latest first (the order of /proc/modules).
const std::list<std::unique_ptr<ModuleRecord>> &modules();
ModuleRecord *find_module(const char *name);

// The system calls, in the calling process (kernel::syscall); results as the kernel gives them.
long sys_init_module(const char *path, const char *args);
long sys_delete_module(const char *name, unsigned int flags);

// At boot, once the proc tree is there: no modules, an untainted kernel, /proc/modules.
void modules_boot();
// At shutdown, once no task or timer can run module code: every module is unmapped, without its
// cleanup, as a power-off leaves it.
void modules_shutdown();
// The text of /proc/modules.
std::string proc_modules_show();
// "Live", "Loading" or "Unloading".
const char *module_state_name(ModuleState state);
// "(P)" for a module of another licence (with - or + while it goes or comes), else "".
std::string module_taint_flags(const ModuleRecord &m);

// Licences under which a module may use GPL-only exports.
bool license_is_gpl_compatible(const char *license);
// Marks the kernel tainted by a module of another licence, saying so the first time, as the
// kernel does.
void taint_proprietary(const char *module_name, const char *license);
void taint_reset();

} // namespace kernel

#endif
