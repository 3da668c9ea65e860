#ifndef EMU_KERNEL_MODULE_FILE_H
#define EMU_KERNEL_MODULE_FILE_H

// What a module file says about itself, read before it is mapped: its name (from __this_module),
// the symbols it needs, the symbols it exports, its parameters and its .modinfo strings.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kernel
{

struct ModuleImport {
    std::string name; // the kernel name: a "__kapi_" link name is shown without its prefix
    std::string link_name;
    bool weak;
};

struct ModuleExport {
    std::string name;
    bool gpl_only;
};

struct ModuleFile {
    std::string name;
    // Built for another machine (class, byte order or architecture): readable, not loadable.
    bool foreign = false;
    std::vector<ModuleImport> imports;
    std::vector<ModuleExport> exports;
    // Symbols of the __param_NAME records, in file order.
    std::vector<std::string> param_records;
    // "tag=value" strings of .modinfo, in file order.
    std::vector<std::pair<std::string, std::string>> modinfo;
    std::uint64_t size = 0;
    std::uint64_t init_size = 0; // bytes of init_module's code
    // Reasons why the dynamic linker would keep the object mapped after dlclose, if any.
    std::vector<std::string> pinned_by;
    // Code that dlopen would run before init_module (static constructors). Not seen in a module
    // built with the address sanitizer, whose own constructors cannot be told from them.
    bool constructors = false;

    // The first value of a .modinfo tag.
    std::optional<std::string> info(std::string_view tag) const;
};

// 0 and the file's description, or a negative errno: the open's error when the file cannot be
// read, -ENOEXEC when it is not a module. *complaint gets the kernel's report
// of a refused file when it has one ("No module found in object").
long read_module_file(const char *path, ModuleFile &out, std::string *complaint = nullptr);

} // namespace kernel

#endif
