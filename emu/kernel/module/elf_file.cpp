/*
 * Turns the raw bytes of an ELF image into section, symbol and load-size tables, and answers
 * lookups against them. The static parse takes over the bytes and runs read_all, which checks the
 * identification bytes, then walks section headers, symbol tables, dynamic entries and program
 * headers through one Reader. Bad reads accumulate in that Reader, so a partly filled object is
 * dropped rather than returned. The lookup methods then rely on the ranges checked there, and the
 * pointers and spans they return refer to storage owned by the ElfFile.
 */
#include "module/elf_file.h"

#include <algorithm>
#include <limits>

#include "host/shared_objects.h"
#include "linux/string.h"

namespace kernel
{

namespace
{

constexpr std::uint8_t elf_magic[4] = {0x7f, 'E', 'L', 'F'};
constexpr std::uint8_t class_32 = 1;
constexpr std::uint8_t class_64 = 2;
constexpr std::uint8_t data_lsb = 1;
constexpr std::uint8_t data_msb = 2;
constexpr std::uint16_t type_exec = 2;
constexpr std::uint16_t type_dyn = 3;
constexpr std::uint32_t sht_symtab = 2;
constexpr std::uint32_t sht_dynamic = 6;
constexpr std::uint32_t sht_nobits = 8;
constexpr std::uint32_t sht_dynsym = 11;
constexpr std::uint32_t pt_load = 1;
constexpr std::uint64_t dt_null = 0;
constexpr std::uint64_t dt_init = 12;
constexpr std::uint64_t dt_init_arraysz = 27;
constexpr std::uint64_t dt_preinit_arraysz = 33;
constexpr std::uint64_t dt_flags_1 = 0x6ffffffb;
constexpr std::uint16_t shn_undef = 0;

// Reads integers of the file's byte order at file offsets. A read outside the image yields 0 and
// marks the reader bad, so a parse checks once at the end instead of at every field.
class Reader
{
  public:
    Reader(std::span<const std::uint8_t> image, bool big) : image_(image), big_(big) {}

    // Assembles the value byte by byte, so neither the host's byte order nor alignment matters.
    // Bytes 01 02 read with width 2 give 0x0102 when big_ is set and 0x0201 otherwise.
    std::uint64_t uint(std::uint64_t offset, unsigned width)
    {
        if (!in_range(offset, width)) {
            bad_ = true;
            return 0;
        }
        std::uint64_t v = 0;
        for (unsigned i = 0; i < width; ++i) {
            unsigned shift = big_ ? 8 * (width - 1 - i) : 8 * i;
            v |= std::uint64_t{image_[offset + i]} << shift;
        }
        return v;
    }
    std::uint8_t u8(std::uint64_t o) { return static_cast<std::uint8_t>(uint(o, 1)); }
    std::uint16_t u16(std::uint64_t o) { return static_cast<std::uint16_t>(uint(o, 2)); }
    std::uint32_t u32(std::uint64_t o) { return static_cast<std::uint32_t>(uint(o, 4)); }
    std::uint64_t u64(std::uint64_t o) { return uint(o, 8); }

    // A NUL-terminated string that starts inside [table, table + size).
    std::string string(std::uint64_t table, std::uint64_t size, std::uint64_t index)
    {
        // The index is tested against the table and the table against the image, so table + index
        // cannot leave the image. An empty table fails for every index, including 0.
        if (index >= size || !in_range(table, size)) {
            bad_ = true;
            return {};
        }
        const char *begin = reinterpret_cast<const char *>(image_.data() + table + index);
        // The length is capped at the end of the table, so a last string without a terminator
        // stops there instead of running into the bytes that follow.
        return std::string(begin, strnlen(begin, size - index));
    }

    bool in_range(std::uint64_t offset, std::uint64_t count) const
    {
        // Written as a subtraction because offset + count could wrap for huge values from the
        // file. A count of 0 at exactly the end of the image is in range.
        return offset <= image_.size() && count <= image_.size() - offset;
    }
    bool bad() const { return bad_; }

  private:
    std::span<const std::uint8_t> image_;
    bool big_;
    // Never cleared once set, so one failed read rejects the whole parse.
    bool bad_ = false;
};

struct HostIdentity {
    std::uint8_t elf_class;
    std::uint8_t data;
    std::uint16_t machine;
};

// The kernel library's own ELF header, as mapped: the identity a loadable object must share.
HostIdentity host_identity()
{
    host::ObjectAddress self{};
    // The function's own address serves as a probe to find the object that contains this code,
    // whose base is where its ELF header is mapped.
    host::object_at(reinterpret_cast<const void *>(&host_identity), &self);
    const auto *header = static_cast<const std::uint8_t *>(self.base);
    std::uint16_t machine;
    // Copied in native byte order, unlike machine_, which is decoded in the file's order. The two
    // are comparable because matches_host also requires the data encoding bytes to be equal.
    memcpy(&machine, header + 18, sizeof machine);
    return {header[4], header[5], machine};
}

} // namespace

std::optional<ElfFile> ElfFile::parse(std::vector<std::uint8_t> image)
{
    ElfFile file;
    file.image_ = std::move(image);
    if (!file.read_all())
        return std::nullopt;
    return file;
}

bool ElfFile::read_all()
{
    // The first 16 bytes must exist before the class and data bytes at 4 and 5 are indexed
    // directly, without the Reader.
    if (image_.size() < 16 || memcmp(image_.data(), elf_magic, sizeof elf_magic) != 0)
        return false;
    if (image_[4] != class_32 && image_[4] != class_64)
        return false;
    if (image_[5] != data_lsb && image_[5] != data_msb)
        return false;
    is64_ = image_[4] == class_64;
    big_ = image_[5] == data_msb;
    Reader r(image_, big_);
    // Addresses, offsets and sizes are 8 bytes wide in a 64-bit file and 4 in a 32-bit one, which
    // also shifts the fields after them; hence the paired offsets below.
    const unsigned word = is64_ ? 8 : 4;

    const std::uint16_t type = r.u16(16);
    machine_ = r.u16(18);
    const std::uint64_t phoff = r.uint(is64_ ? 32 : 28, word);
    const std::uint64_t shoff = r.uint(is64_ ? 40 : 32, word);
    const std::uint16_t phentsize = r.u16(is64_ ? 54 : 42);
    const std::uint16_t phnum = r.u16(is64_ ? 56 : 44);
    const std::uint16_t shentsize = r.u16(is64_ ? 58 : 46);
    const std::uint16_t shnum = r.u16(is64_ ? 60 : 48);
    const std::uint16_t shstrndx = r.u16(is64_ ? 62 : 50);
    if (r.bad() || (type != type_dyn && type != type_exec))
        return false;
    // The offsets used below assume the standard entry sizes, so other strides are refused. The
    // program header size matters only when there are program headers.
    if (shentsize != (is64_ ? 64 : 40) || (phnum != 0 && phentsize != (is64_ ? 56 : 32)))
        return false;
    // A file without section headers is rejected, even if its program headers could be loaded. The
    // second test keeps the sections_[shstrndx] index valid.
    if (shnum == 0 || shstrndx >= shnum)
        return false;

    // Section headers, with the link fields kept aside to find the symbol tables' strings.
    struct Raw {
        std::uint32_t name;
        std::uint32_t link;
        std::uint64_t entsize;
    };
    std::vector<Raw> raw(shnum);
    sections_.resize(shnum);
    for (unsigned i = 0; i < shnum; ++i) {
        const std::uint64_t h = shoff + std::uint64_t{i} * shentsize;
        ElfSection &s = sections_[i];
        raw[i].name = r.u32(h);
        s.type = r.u32(h + 4);
        s.flags = r.uint(h + 8, word);
        s.addr = r.uint(is64_ ? h + 16 : h + 12, word);
        s.offset = r.uint(is64_ ? h + 24 : h + 16, word);
        s.size = r.uint(is64_ ? h + 32 : h + 20, word);
        raw[i].link = r.u32(is64_ ? h + 40 : h + 24);
        raw[i].entsize = r.uint(is64_ ? h + 56 : h + 36, word);
        // A nobits section has a size but no bytes in the file, so its range is not checked. For
        // the others this check is what lets contents and bytes_at call subspan, which does no
        // checking of its own.
        if (s.type != sht_nobits && !r.in_range(s.offset, s.size))
            return false;
    }
    if (r.bad())
        return false;
    const ElfSection &names = sections_[shstrndx];
    // Names need a second pass because the string table's own header may come after the sections
    // that use it. Name offset 0 means unnamed and skips the table, so an empty table does not
    // mark the reader bad.
    for (unsigned i = 0; i < shnum; ++i)
        sections_[i].name =
            raw[i].name == 0 ? std::string{} : r.string(names.offset, names.size, raw[i].name);

    for (unsigned i = 0; i < shnum; ++i) {
        const ElfSection &s = sections_[i];
        if (s.type == sht_dynsym || s.type == sht_symtab) {
            const unsigned entsize = is64_ ? 24 : 16;
            if (raw[i].entsize != entsize || raw[i].link >= shnum)
                return false;
            const ElfSection &strings = sections_[raw[i].link];
            // Entry 0 is the reserved null symbol.
            for (std::uint64_t e = 1; e < s.size / entsize; ++e) {
                const std::uint64_t at = s.offset + e * entsize;
                ElfSymbol sym;
                const std::uint32_t name = r.u32(at);
                const std::uint8_t info = r.u8(is64_ ? at + 4 : at + 12);
                const std::uint16_t shndx = r.u16(is64_ ? at + 6 : at + 14);
                sym.value = r.uint(is64_ ? at + 8 : at + 4, word);
                sym.size = r.uint(is64_ ? at + 16 : at + 8, word);
                // The high four bits hold the binding and the low four the type: 0x12 gives bind 1
                // (global) and type 2 (function).
                sym.bind = info >> 4;
                sym.type = info & 0xf;
                sym.defined = shndx != shn_undef;
                sym.name = r.string(strings.offset, strings.size, name);
                if (!sym.name.empty())
                    (s.type == sht_dynsym ? dynsyms_ : symtab_).push_back(std::move(sym));
            }
        } else if (s.type == sht_dynamic) {
            const unsigned entsize = 2 * word;
            // Stops at the null tag or when less than a whole entry remains.
            for (std::uint64_t at = s.offset; at + entsize <= s.offset + s.size; at += entsize) {
                const std::uint64_t tag = r.uint(at, word);
                if (tag == dt_null)
                    break;
                const std::uint64_t value = r.uint(at + word, word);
                if (tag == dt_flags_1)
                    flags_1_ = value;
                // An init entry counts by its presence, but an array size of 0 means there are no
                // constructors to run.
                if (tag == dt_init ||
                    ((tag == dt_init_arraysz || tag == dt_preinit_arraysz) && value != 0))
                    runs_init_ = true;
            }
        }
    }

    // Starting low at the maximum and high at 0 makes a file with no loadable segments yield size
    // 0. Otherwise the size spans gaps too: segments at 0 with size 0x1000 and at 0x2e00 with size
    // 0x300 give 0x3100.
    std::uint64_t low = std::numeric_limits<std::uint64_t>::max(), high = 0;
    for (unsigned i = 0; i < phnum; ++i) {
        const std::uint64_t h = phoff + std::uint64_t{i} * phentsize;
        if (r.u32(h) != pt_load)
            continue;
        const std::uint64_t vaddr = r.uint(is64_ ? h + 16 : h + 8, word);
        const std::uint64_t memsz = r.uint(is64_ ? h + 40 : h + 20, word);
        low = std::min(low, vaddr);
        high = std::max(high, vaddr + memsz);
    }
    load_size_ = high > low ? high - low : 0;
    // Catches out-of-range names, symbols and program headers read since the previous check.
    return !r.bad();
}

bool ElfFile::matches_host() const
{
    // Computed on the first call and reused, since the running library's identity does not change.
    static const HostIdentity host = host_identity();
    return image_[4] == host.elf_class && image_[5] == host.data && machine_ == host.machine;
}

// Undefined entries are skipped, so a name the file merely imports gives null. The scan is linear
// and returns the first match.
const ElfSymbol *ElfFile::dynamic_symbol(std::string_view name) const
{
    auto it = std::find_if(dynsyms_.begin(), dynsyms_.end(),
                           [&](const ElfSymbol &s) { return s.defined && s.name == name; });
    return it == dynsyms_.end() ? nullptr : &*it;
}

// Returns the first section when several share a name, or null when none has it.
const ElfSection *ElfFile::section(std::string_view name) const
{
    auto it = std::find_if(sections_.begin(), sections_.end(),
                           [&](const ElfSection &s) { return s.name == name; });
    return it == sections_.end() ? nullptr : &*it;
}

std::span<const std::uint8_t> ElfFile::contents(const ElfSection &section) const
{
    if (section.type == sht_nobits)
        return {};
    return std::span<const std::uint8_t>(image_).subspan(section.offset, section.size);
}

std::optional<std::span<const std::uint8_t>> ElfFile::bytes_at(std::uint64_t addr,
                                                               std::uint64_t max_count) const
{
    for (const ElfSection &s : sections_) {
        // Address 0 marks sections that are not loaded, which would otherwise match low addresses.
        // Comparing addr - s.addr with the size avoids computing an end address that could wrap.
        if (s.addr == 0 || s.type == sht_nobits || addr < s.addr || addr - s.addr >= s.size)
            continue;
        const std::uint64_t at = addr - s.addr;
        // The result may be shorter than max_count, since it ends with the section. With a section
        // at 0x1000 of size 0x20, asking for 16 bytes at 0x1018 returns 8.
        return std::span<const std::uint8_t>(image_).subspan(s.offset + at,
                                                             std::min(max_count, s.size - at));
    }
    return std::nullopt;
}

} // namespace kernel
