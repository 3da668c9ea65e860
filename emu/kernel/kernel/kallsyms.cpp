/*
 * Keeps a list of kernel routines for a callback to walk, and names the function that holds a code
 * address. Registration fills the list that kallsyms_on_each_symbol reads. Separately, symbol_of
 * finds the loaded object around an address, turns the address into an offset from the object's
 * base and searches the functions read from that object's ELF file, which are cached by path.
 */
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/demangle.h"
#include "host/files.h"
#include "host/shared_objects.h"
#include "kernel/kallsyms.h"
#include "kernel/ksyms.h"
#include "linux/kallsyms.h"
#include "linux/module.h"
#include "module/caller_module.h"
#include "module/elf_file.h"

namespace kernel
{

namespace
{

struct Entry {
    const char *name;
    const void *address;
};

// Function-local, so that registrations from other files' static initialisers find the list
// constructed.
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

// The functions of one object file, by start address; read again when the file changes.
struct ObjectSymbols {
    host::FileStamp stamp;
    bool read = false;
    std::vector<Function> functions;
};

std::vector<Function> read_functions(const std::string &path)
{
    std::vector<std::uint8_t> image;
    std::vector<Function> functions;
    if (host::read_file(path.c_str(), image) != 0)
        return functions;
    std::optional<ElfFile> elf = ElfFile::parse(std::move(image));
    if (!elf)
        return functions;
    for (const ElfSymbol &s : elf->symbols())
        if (s.type == elf_type_func && s.defined && s.value != 0)
            functions.push_back(Function{s.value, s.size, s.name});
    std::sort(functions.begin(), functions.end(),
              [](const Function &a, const Function &b) { return a.start < b.start; });
    return functions;
}

// Guarded by the CPU.
const std::vector<Function> &functions_of(const std::string &path)
{
    static std::map<std::string, ObjectSymbols> cache;
    // Taken before the file is read: if it changes during the read, the next lookup sees another
    // stamp and reads it again.
    const host::FileStamp stamp = host::file_stamp(path.c_str());
    ObjectSymbols &o = cache[path];
    if (!o.read || !(o.stamp == stamp)) {
        o.functions = read_functions(path);
        o.stamp = stamp;
        o.read = true;
    }
    return o.functions;
}

// "kernel::(anonymous namespace)::process_timeout(unsigned long)" -> "process_timeout".
std::string plain_name(const std::string &symbol)
{
    std::string name = host::demangle(symbol);
    for (const std::string anonymous = "(anonymous namespace)::";;) {
        std::string::size_type at = name.find(anonymous);
        if (at == std::string::npos)
            break;
        name.erase(at, anonymous.size());
    }
    // The anonymous namespaces must be gone by now, as the first '(' is taken for the start of the
    // parameters. These are cut before the last "::" is sought, since a parameter type may hold
    // one too.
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
    host::ObjectAddress object;
    if (!host::object_at(code, &object))
        return where;
    // The program itself has no file name in the dynamic linker's list.
    const std::string path = object.file.empty() ? "/proc/self/exe" : object.file;
    const std::uint64_t at =
        reinterpret_cast<std::uintptr_t>(code) - reinterpret_cast<std::uintptr_t>(object.base);
    where.offset = at;
    const std::vector<Function> &functions = functions_of(path);
    // The candidate is the function before the first one that starts after at. With functions at
    // 0x100 and 0x200 and at = 0x1a4, next is the second and f the first, at offset 0xa4; if f is
    // only 0x80 long, the address lies in a gap and the function stays unknown.
    auto next = std::upper_bound(functions.begin(), functions.end(), at,
                                 [](std::uint64_t a, const Function &f) { return a < f.start; });
    if (next == functions.begin())
        return where;
    const Function &f = *std::prev(next);
    // A symbol of size 0 counts as one byte, so it matches just its own start address.
    if (at - f.start < std::max<std::uint64_t>(f.size, 1)) {
        where.function = plain_name(f.name);
        where.offset = at - f.start;
    }
    return where;
}

extern "C" int
kallsyms_on_each_symbol(int (*fn)(void *, const char *, struct module *, unsigned long), void *data)
{
    // A nonzero result from fn ends the walk and becomes the result; the module argument is null
    // for each entry.
    for (const Entry &e : table())
        if (int ret = fn(data, e.name, nullptr, reinterpret_cast<unsigned long>(e.address)))
            return ret;
    return 0;
}
KERNEL_EXPORT_GPL(kallsyms_on_each_symbol);

} // namespace kernel
