#ifndef EMU_API_MODULES_H
#define EMU_API_MODULES_H

// Loadable modules from user space: insmod and rmmod as system calls of the calling process, and
// what lsmod, modinfo and modprobe read.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace emu
{

// delete_module flags, the board's open-flag values: rmmod passes nonblock | excl; without
// nonblock the call sleeps until the module's use count drops to zero.
inline constexpr unsigned int module_flag_nonblock = 0x0080;
inline constexpr unsigned int module_flag_excl = 0x0400;

// The module file of that name in the build's module directory ("tolm" -> ".../modules/tolm.ko").
std::string module_path(const std::string &name);

// Loads the module file with a command line of "name=value" words ("" for none) and runs its
// init_module in the calling process: 0, or a negative board errno (-EEXIST loaded already,
// -ENOENT unknown symbol or parameter, -EINVAL bad parameter value, -ENOEXEC not a module of this
// machine, -EFAULT no path or command line, or what init_module returned). The kernel log tells
// why.
long sys_init_module(const char *path, const char *params);
// Unloads the module: 0, -ENOENT not loaded, -EWOULDBLOCK in use (by a module, or with nonblock
// while its count is not zero), -EBUSY loading, unloading or not unloadable, -EFAULT no name.
long sys_delete_module(const char *name, unsigned int flags);

struct LoadedModule {
    std::string name;
    std::uint64_t size;
    unsigned int use_count;
    std::vector<std::string> users; // the modules using it, the latest first
    bool permanent;                 // has an init but no cleanup: never unloaded
    std::string state;              // "Live", "Loading" or "Unloading"
    std::string taints;             // "(P)" for a licence that is not GPL-compatible, "" otherwise
};

// The loaded modules, the latest first, as /proc/modules lists them.
std::vector<LoadedModule> loaded_modules();
// The text of /proc/modules: "NAME SIZE COUNT USERS STATE ADDRESS [TAINTS]" lines.
std::string proc_modules();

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

// What the module file says of itself, or null when the file is not a module. Reads the file only.
std::optional<ModuleInformation> modinfo(const char *path);
// modinfo's output for the file: "filename:", the tags, then one "parm:" line per parameter
// ("parm:           name:description (type)"), each field name padded to 16 columns.
std::vector<std::string> modinfo_lines(const char *path, const ModuleInformation &info);

// The names of the build's module files, sorted ("tolm" for .../modules/tolm.ko).
std::vector<std::string> build_module_names();

struct ModuleSymbols {
    std::vector<std::string> exports; // what it offers other modules, in file order
    std::vector<std::string> imports; // what it needs that the kernel does not export, weak ones
                                      // left out, in file order
};

// The symbols a module file exports and needs of other modules, as depmod reads them, or null when
// the file is not a module. Reads the file only.
std::optional<ModuleSymbols> module_symbols(const char *path);

} // namespace emu

#endif
