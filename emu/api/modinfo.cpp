/*
 * Turns the tag and value pairs of a module file into a structure, then that structure into text
 * lines. The first step gathers the entries about one parameter into one record and keeps the
 * other tags in file order; the second needs only that result, and uses the path just to print it.
 */
#include <algorithm>

#include <emu/modules.h>
#include "module/module_file.h"

namespace emu
{

std::optional<ModuleInformation> modinfo(const char *path)
{
    kernel::ModuleFile file;
    if (kernel::read_module_file(path, file) != 0)
        return std::nullopt;
    ModuleInformation info;
    // Finds or appends, so parameters stay in order of first mention. The reference lasts only
    // until the next append may move the vector, hence its use at once.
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
    // "parm:" has 5 characters and gets 11 spaces; a head of 16 or more is not cut, and the value
    // follows it directly.
    auto field = [&](const std::string &tag, const std::string &value) {
        std::string head = tag + ":";
        if (head.size() < 16)
            head.resize(16, ' ');
        lines.push_back(head + value);
    };
    field("filename", path);
    for (const auto &[tag, value] : info.tags)
        field(tag, value);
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

} // namespace emu
