#ifndef TOLMSH_BOARD_MODULE_FILES_H
#define TOLMSH_BOARD_MODULE_FILES_H

// The build's module files as modinfo and depmod read them on the host: the same files, and the
// same answers, whichever board the console drives.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tolmsh
{

struct ModuleParameter {
    std::string name;
    std::string description; // MODULE_PARM_DESC, "" when none
    std::string type;        // "int" ..., "" when none recorded
};

struct ModuleInformation {
    // "tag=value" entries of .modinfo other than parameters, in file order.
    std::vector<std::pair<std::string, std::string>> tags;
    std::vector<ModuleParameter> parameters; // in order of first mention
};

struct ModuleSymbols {
    std::vector<std::string> exports; // what it offers other modules, in file order
    std::vector<std::string> imports; // what it needs that the kernel does not export (weak ones
                                      // left out), in file order
};

// The host file of the build's module of that name ("tolm" -> ".../modules/tolm.ko").
std::string build_module_file(const std::string &name);
// The names of the build's module files, sorted.
std::vector<std::string> build_module_names();
// What the module file says of itself, or null when it is not a module.
std::optional<ModuleInformation> module_information(const std::string &path);
// modinfo's lines for the file: "filename:", the tags, one "parm:" line per parameter.
std::vector<std::string> modinfo_lines(const std::string &path, const ModuleInformation &info);
// What the file exports and needs of other modules, or null when it is not a module.
std::optional<ModuleSymbols> module_symbols(const std::string &path);

} // namespace tolmsh

#endif
