/*
 * Lists the module files of a directory and, for one file, the names it exports and the names it
 * needs that the kernel does not offer.
 */
#include <algorithm>
#include <filesystem>

#include "emu/api/modules.h"
#include "emu/kernel/ksyms.h"
#include "emu/kernel/module_file.h"

namespace emu
{

std::vector<std::string> build_module_names()
{
    std::vector<std::string> names;
    std::error_code err;
    // With err passed, a directory that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto &entry : std::filesystem::directory_iterator(TOLM_MODULE_DIR, err)) {
        const std::filesystem::path &file = entry.path();
        if (file.extension() == ".ko" && entry.is_regular_file(err))
            names.push_back(file.stem().string());
    }
    // Directory order is unspecified; sorting makes the result repeatable.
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
    // A weak import may stay unresolved, so it is left out.
    for (const kernel::ModuleImport &i : file.imports)
        if (!i.weak && !kernel::ksym_find(i.name.c_str()))
            symbols.imports.push_back(i.name);
    return symbols;
}

} // namespace emu
