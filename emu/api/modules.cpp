/*
 * Serves module loading, listing and file inspection to host code. Loading and unloading run
 * inside kernel::syscall, and the views of loaded modules are built inside kernel::with_cpu, while
 * modinfo parses the file without either. Functions that read a module file start from a fresh
 * ModuleFile and return null when read_module_file reports anything but 0.
 */
#include <algorithm>
#include <filesystem>

#include <emu/modules.h>

#include "kernel/cpu.h"
#include "module/module_file.h"
#include "module/module_record.h"
#include "kernel/ksyms.h"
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
    // Names and numbers are copied out within with_cpu, so the result holds no pointers to kernel
    // records that a later unload could free.
    kernel::with_cpu([&] {
        for (const auto &m : kernel::modules()) {
            // The values follow the field order of LoadedModule; the empty braces stand for users,
            // which the loop below fills.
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

std::optional<ModuleInformation> modinfo(const char *path)
{
    kernel::ModuleFile file;
    if (kernel::read_module_file(path, file) != 0)
        return std::nullopt;
    ModuleInformation info;
    auto param = [&](const std::string &name) -> ModuleParameter & {
        auto it = std::find_if(info.parameters.begin(), info.parameters.end(),
                               [&](const ModuleParameter &p) { return p.name == name; });
        if (it != info.parameters.end())
            return *it;
        return info.parameters.emplace_back(ModuleParameter{name, {}, {}});
    };
    for (const auto &[tag, value] : file.modinfo) {
        // "parm=NAME:description" and "parmtype=NAME:type" describe one parameter together.
        const std::size_t colon = value.find(':');
        // Only the first colon splits: "debug:level: 0 to 3" gives the name "debug" and the
        // description "level: 0 to 3". An entry without a colon names no parameter this way and
        // stays among the tags.
        if ((tag == "parm" || tag == "parmtype") && colon != std::string::npos) {
            ModuleParameter &p = param(value.substr(0, colon));
            (tag == "parm" ? p.description : p.type) = value.substr(colon + 1);
            continue;
        }
        info.tags.emplace_back(tag, value);
    }
    return info;
}

std::vector<std::string> modinfo_lines(const char *path, const ModuleInformation &info)
{
    std::vector<std::string> lines;
    auto field = [&](const std::string &tag, const std::string &value) {
        std::string head = tag + ":";
        if (head.size() < 16)
            head.resize(16, ' ');
        lines.push_back(head + value);
    };
    field("filename", path);
    for (const auto &[tag, value] : info.tags)
        field(tag, value);
    // The type is put in brackets only when known, and the colon is left out when there is a type
    // but no description. With neither, the line ends in "name:".
    for (const ModuleParameter &p : info.parameters) {
        if (p.type.empty())
            field("parm", p.name + ":" + p.description);
        else if (p.description.empty())
            field("parm", p.name + " (" + p.type + ")");
        else
            field("parm", p.name + ":" + p.description + " (" + p.type + ")");
    }
    return lines;
}

std::vector<std::string> build_module_names()
{
    std::vector<std::string> names;
    // With an error code, a directory that cannot be opened gives an empty range, and so an empty
    // list, instead of an exception.
    std::error_code err;
    for (const auto &entry : std::filesystem::directory_iterator(TOLM_MODULE_DIR, err)) {
        const std::filesystem::path &file = entry.path();
        // The stem drops the ".ko" that module_path adds, so a returned name can be passed back to
        // it.
        if (file.extension() == ".ko" && entry.is_regular_file(err))
            names.push_back(file.stem().string());
    }
    // Directory iteration has no specified order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<ModuleSymbols> module_symbols(const char *path)
{
    kernel::ModuleFile file;
    if (kernel::read_module_file(path, file) != 0)
        return std::nullopt;
    ModuleSymbols symbols;
    for (const kernel::ModuleExport &e : file.exports)
        symbols.exports.push_back(e.name);
    // Leaves out weak imports and names that ksym_find knows; what remains has to come from
    // another module.
    for (const kernel::ModuleImport &i : file.imports)
        if (!i.weak && !kernel::ksym_find(i.name.c_str()))
            symbols.imports.push_back(i.name);
    return symbols;
}

} // namespace emu
