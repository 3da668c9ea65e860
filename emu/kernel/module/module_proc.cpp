#include <cstdint>
#include <functional>
#include <string>

#include "module/module_list.h"
#include "fs/proc.h"
#include "linux/kernel.h"

namespace kernel
{

const char *module_state_name(ModuleState state)
{
    switch (state) {
    case ModuleState::coming:
        return "Loading";
    case ModuleState::going:
        return "Unloading";
    case ModuleState::live:
        break;
    }
    return "Live";
}

std::string module_taint_flags(const ModuleRecord &m)
{
    if (!m.proprietary)
        return {};
    std::string flags = "(P";
    if (m.state == ModuleState::going)
        flags += '-';
    if (m.state == ModuleState::coming)
        flags += '+';
    return flags + ")";
}

// One line per module: name, size, use count, users (each followed by a comma, or "-"), state,
// address, and the flags of a tainted module.
std::string proc_modules_show()
{
    std::string text;
    for (const auto &m : modules()) {
        std::string used;
        for (const ModuleRecord *user : m->users)
            used += user->name + ",";
        if (m->permanent())
            used += "[permanent],";
        // push_back, not assignment of "-": GCC 12 at -O2 takes that assignment after the
        // appends above for an overlapping copy and reports it (-Wrestrict, a false positive).
        if (used.empty())
            used.push_back('-');
        // The address as the kernel's %p prints it: zero-padded hex of the pointer's width.
        char line[256];
        snprintf(line, sizeof line, "%s %llu %u %s %s 0x%0*llx", m->name.c_str(),
                 static_cast<unsigned long long>(m->size), module_refcount(m->mod), used.c_str(),
                 module_state_name(m->state), static_cast<int>(2 * sizeof(void *)),
                 static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(m->base)));
        text += line;
        if (const std::string flags = module_taint_flags(*m); !flags.empty())
            text += " " + flags;
        text += "\n";
    }
    return text;
}

void modules_boot()
{
    modules_sync_init();
    taint_reset();
    proc_create_text("modules", nullptr, proc_modules_show);
}

} // namespace kernel
