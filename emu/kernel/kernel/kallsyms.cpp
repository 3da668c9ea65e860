#include <cxxabi.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <map>
#include <string>
#include <vector>

#include "emu/kernel/caller_module.h"
#include "emu/kernel/elf_file.h"
#include "emu/kernel/kernel/kallsyms.h"
#include "emu/kernel/ksyms.h"
#include "linux/kallsyms.h"
#include "linux/module.h"

namespace kernel
{

namespace
{

struct Entry {
    const char *name;
    const void *address;
};

std::vector<Entry> &table()
{
    static std::vector<Entry> entries;
    return entries;
}

struct Function {
    std::uint64_t start;
    std::uint64_t size;
    std::string name;
};

// The functions of one object file, by start address; read once per version of the file.
struct ObjectSymbols {
    std::int64_t mtime = 0;
    std::int64_t file_size = -1;
    std::vector<Function> functions;
};

std::vector<Function> read_functions(const std::string &path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<std::uint8_t> image(in ? static_cast<std::size_t>(in.tellg()) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char *>(image.data()), static_cast<std::streamsize>(image.size()));
    if (!in)
        image.clear();
    std::optional<ElfFile> elf = ElfFile::parse(std::move(image));
    std::vector<Function> functions;
    if (!elf)
        return functions;
    for (const ElfSymbol &s : elf->symbols())
        if (s.type == elf_type_func && s.defined && s.value != 0)
            functions.push_back(Function{s.value, s.size, s.name});
    std::sort(functions.begin(), functions.end(),
              [](const Function &a, const Function &b) { return a.start < b.start; });
    return functions;
}

const std::vector<Function> &functions_of(const std::string &path)
{
    static std::map<std::string, ObjectSymbols> cache;
    struct stat st {
    };
    if (::stat(path.c_str(), &st) != 0)
        st = {};
    ObjectSymbols &o = cache[path];
    if (o.file_size != st.st_size || o.mtime != st.st_mtime) {
        o.functions = read_functions(path);
        o.file_size = st.st_size;
        o.mtime = st.st_mtime;
    }
    return o.functions;
}

// "kernel::(anonymous namespace)::process_timeout(unsigned long)" -> "process_timeout".
std::string plain_name(const std::string &symbol)
{
    int status = 0;
    char *demangled = abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status);
    if (status != 0 || !demangled)
        return symbol;
    std::string name = demangled;
    std::free(demangled);
    for (std::string anonymous = "(anonymous namespace)::";;) {
        std::string::size_type at = name.find(anonymous);
        if (at == std::string::npos)
            break;
        name.erase(at, anonymous.size());
    }
    name = name.substr(0, name.find('('));
    if (std::string::size_type scope = name.rfind("::"); scope != std::string::npos)
        name.erase(0, scope + 2);
    return name;
}

} // namespace

void kallsyms_register(const char *name, const void *address)
{
    table().push_back(Entry{name, address});
}

CodeSymbol symbol_of(const void *code)
{
    const struct module *mod = module_of_code(code);
    CodeSymbol where{mod ? mod->name : "vmlinux", "", 0};
    Dl_info info{};
    if (!code || !dladdr(code, &info))
        return where;
    // The main program has no name of its own in the dynamic linker's list.
    std::string path = info.dli_fname && *info.dli_fname ? info.dli_fname : "/proc/self/exe";
    const std::uint64_t at =
        reinterpret_cast<std::uintptr_t>(code) - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    where.offset = at;
    const std::vector<Function> &functions = functions_of(path);
    auto next = std::upper_bound(functions.begin(), functions.end(), at,
                                 [](std::uint64_t a, const Function &f) { return a < f.start; });
    if (next == functions.begin())
        return where;
    const Function &f = *std::prev(next);
    if (at - f.start < std::max<std::uint64_t>(f.size, 1)) {
        where.function = plain_name(f.name);
        where.offset = at - f.start;
    }
    return where;
}

extern "C" int
kallsyms_on_each_symbol(int (*fn)(void *, const char *, struct module *, unsigned long), void *data)
{
    for (const Entry &e : table())
        if (int ret = fn(data, e.name, nullptr, reinterpret_cast<unsigned long>(e.address)))
            return ret;
    return 0;
}
KERNEL_EXPORT_GPL(kallsyms_on_each_symbol);

} // namespace kernel
