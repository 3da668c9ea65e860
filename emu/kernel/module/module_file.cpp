/*
 * Turns a shared object on disk into a ModuleFile description without mapping it. read_module_file
 * parses the bytes, demands a __this_module symbol with a usable name, and only then resets the
 * output and hands it to read_modinfo and read_symbols, which append to it. Symbol name prefixes
 * tell export markers from parameter records, while undefined global and weak symbols become
 * imports.
 */
#include "module/module_file.h"

#include <algorithm>

#include "host/files.h"
#include "module/elf_file.h"
#include "linux/compiler.h"
#include "linux/errno.h"
#include "linux/module.h"
#include "linux/string.h"

namespace kernel
{

namespace
{

constexpr std::string_view ksymtab_prefix = "__ksymtab_";
constexpr std::string_view ksymtab_gpl_prefix = "__ksymtab_gpl_";
constexpr std::string_view param_prefix = "__param_";
constexpr std::string_view kapi_prefix = __KERNEL_LINK_PREFIX;
constexpr std::uint64_t df_1_nodelete = 0x8;

// A NUL-terminated string of at most limit bytes at a virtual address of the image.
std::optional<std::string> string_at(const ElfFile &elf, std::uint64_t addr, std::size_t limit)
{
    auto bytes = elf.bytes_at(addr, limit);
    if (!bytes)
        return std::nullopt;
    const char *text = reinterpret_cast<const char *>(bytes->data());
    const std::size_t len = strnlen(text, bytes->size());
    // No NUL within the limit or before the section ends: the string is refused, not cut short.
    if (len == bytes->size())
        return std::nullopt;
    return std::string(text, len);
}

void read_modinfo(const ElfFile &elf, ModuleFile &out)
{
    const ElfSection *section = elf.section(".modinfo");
    if (!section)
        return;
    auto bytes = elf.contents(*section);
    const char *p = reinterpret_cast<const char *>(bytes.data());
    const char *end = p + bytes.size();
    while (p < end) {
        const std::size_t len = strnlen(p, static_cast<std::size_t>(end - p));
        std::string_view entry(p, len);
        p += len + 1;
        // Strings are padded apart with NULs; an entry without a tag is not information.
        const std::size_t eq = entry.find('=');
        if (eq == std::string_view::npos || eq == 0)
            continue;
        // Split at the first '=' only, so "parm=mode:a=b" gives the tag "parm" and the value
        // "mode:a=b".
        out.modinfo.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
    }
}

void read_symbols(const ElfFile &elf, ModuleFile &out)
{
    for (const ElfSymbol &sym : elf.dynamic_symbols()) {
        const std::string_view name = sym.name;
        // Tested before the defined check, so a unique symbol pins the object whether it is
        // defined here or not.
        if (sym.bind == elf_bind_gnu_unique)
            out.pinned_by.push_back("unique symbol " + sym.name);
        if (!sym.defined) {
            if (sym.bind != elf_bind_global && sym.bind != elf_bind_weak)
                continue;
            ModuleImport import{sym.name, sym.name, sym.bind == elf_bind_weak};
            // "__kapi_foo" is looked up as "foo", while link_name keeps the full name; find_symbol
            // compares the two to see which form the module was linked against.
            if (name.starts_with(kapi_prefix))
                import.name = name.substr(kapi_prefix.size());
            out.imports.push_back(std::move(import));
        } else if (name.starts_with(ksymtab_prefix)) {
            // The marker holds the exported name, which tells EXPORT_SYMBOL(gpl_x) from
            // EXPORT_SYMBOL_GPL(x): both are called __ksymtab_gpl_x.
            auto exported = string_at(elf, sym.value, sym.size);
            if (!exported || exported->empty() || !elf.dynamic_symbol(*exported))
                continue;
            // A marker __ksymtab_gpl_x holding "x" is GPL-only; one holding "gpl_x" leaves the
            // suffix "x", which differs, so it is a plain export.
            const bool gpl = name.starts_with(ksymtab_gpl_prefix) &&
                             name.substr(ksymtab_gpl_prefix.size()) == *exported;
            out.exports.push_back({*exported, gpl});
        } else if (name.starts_with(param_prefix)) {
            out.param_records.push_back(sym.name);
        } else if (name == "init_module") {
            out.init_size = sym.size;
        }
    }
    if (elf.dynamic_flags_1() & df_1_nodelete)
        out.pinned_by.emplace_back("DF_1_NODELETE");
    // Needs the complete import list, so it must follow the loop.
    const bool sanitized =
        std::any_of(out.imports.begin(), out.imports.end(),
                    [](const ModuleImport &i) { return i.link_name.starts_with("__asan_"); });
    out.constructors = elf.runs_code_at_load() && !sanitized;
}

} // namespace

std::optional<std::string> ModuleFile::info(std::string_view tag) const
{
    // An entry such as "license=" yields an empty string, which callers can tell from a missing
    // tag.
    for (const auto &[t, value] : modinfo)
        if (t == tag)
            return value;
    return std::nullopt;
}

long read_module_file(const char *path, ModuleFile &out, std::string *complaint)
{
    // An empty report still overwrites *complaint; load_module then prints nothing and just
    // returns the error.
    auto refuse = [&](const char *report) {
        if (complaint)
            *complaint = report;
        return -ENOEXEC;
    };
    std::vector<std::uint8_t> image;
    if (long err = host::read_file(path, image))
        return err;
    auto elf = ElfFile::parse(std::move(image));
    if (!elf)
        return refuse("");
    const ElfSymbol *self = elf->dynamic_symbol("__this_module");
    if (!self)
        return refuse("No module found in object");
    auto name = string_at(*elf, self->value + offsetof(struct module, name), MODULE_NAME_LEN);
    if (!name || name->empty())
        return refuse("No module found in object");

    // Reset only after the last refusal, so a failed call leaves the caller's ModuleFile as it
    // was.
    out = ModuleFile{};
    out.name = std::move(*name);
    // Recorded, not refused: the file can still be described, and load_module turns it down.
    out.foreign = !elf->matches_host();
    out.size = elf->load_size();
    read_modinfo(*elf, out);
    read_symbols(*elf, out);
    return 0;
}

} // namespace kernel
