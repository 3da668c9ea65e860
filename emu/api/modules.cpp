#include <emu/modules.h>

#include "kernel/cpu.h"
#include "module/module_record.h"
#include "kernel/syscall.h"

namespace emu
{

std::string module_path(const std::string &name)
{
    return std::string(TOLM_MODULE_DIR) + "/" + name + ".ko";
}

long sys_init_module(const char *path, const char *params)
{
    return kernel::syscall([&] { return kernel::sys_init_module(path, params); });
}

long sys_delete_module(const char *name, unsigned int flags)
{
    return kernel::syscall([&] { return kernel::sys_delete_module(name, flags); });
}

std::vector<LoadedModule> loaded_modules()
{
    std::vector<LoadedModule> out;
    kernel::with_cpu([&] {
        for (const auto &m : kernel::modules()) {
            LoadedModule l{m->name,
                           m->size,
                           kernel::module_refcount(m->mod),
                           {},
                           m->permanent(),
                           kernel::module_state_name(m->state),
                           kernel::module_taint_flags(*m)};
            for (const kernel::ModuleRecord *user : m->users)
                l.users.push_back(user->name);
            out.push_back(std::move(l));
        }
    });
    return out;
}

std::string proc_modules()
{
    return kernel::with_cpu([] { return kernel::proc_modules_show(); });
}

} // namespace emu
