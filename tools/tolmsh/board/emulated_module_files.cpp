// Module files are read by the emulated kernel's own module loader, which knows their format; the
// console reads them with it whichever board it drives, as modinfo and depmod read them on a
// build host.

#include "board/module_files.h"

#include <emu/modules.h>

namespace tolmsh
{

namespace
{

ModuleInformation information_of(const emu::ModuleInformation &info)
{
    ModuleInformation out{info.tags, {}};
    for (const emu::ModuleParameter &p : info.parameters)
        out.parameters.push_back({p.name, p.description, p.type});
    return out;
}

emu::ModuleInformation emu_information(const ModuleInformation &info)
{
    emu::ModuleInformation out{info.tags, {}};
    for (const ModuleParameter &p : info.parameters)
        out.parameters.push_back({p.name, p.description, p.type});
    return out;
}

} // namespace

std::string build_module_file(const std::string &name)
{
    return emu::module_path(name);
}

std::vector<std::string> build_module_names()
{
    return emu::build_module_names();
}

std::optional<ModuleInformation> module_information(const std::string &path)
{
    std::optional<emu::ModuleInformation> info = emu::modinfo(path.c_str());
    if (!info)
        return std::nullopt;
    return information_of(*info);
}

std::vector<std::string> modinfo_lines(const std::string &path, const ModuleInformation &info)
{
    return emu::modinfo_lines(path.c_str(), emu_information(info));
}

std::optional<ModuleSymbols> module_symbols(const std::string &path)
{
    std::optional<emu::ModuleSymbols> symbols = emu::module_symbols(path.c_str());
    if (!symbols)
        return std::nullopt;
    return ModuleSymbols{symbols->exports, symbols->imports};
}

} // namespace tolmsh
