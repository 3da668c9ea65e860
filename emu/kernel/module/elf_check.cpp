// What the dynamic linker trusts when it maps a shared object, checked against the file first.
// dlopen reads the program headers, the dynamic section and every table it names from the mapped
// image without looking at the file's size, asserts on what it does not expect, and runs code the
// object names: a corrupt module file must be refused here, as the kernel refuses one.

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "module/elf_file.h"
#include "module/elf_reader.h"

namespace kernel
{

namespace
{

constexpr std::uint16_t type_dyn = 3;
constexpr std::uint32_t pt_load = 1;
constexpr std::uint32_t pt_dynamic = 2;
constexpr std::uint32_t pt_interp = 3;
constexpr std::uint32_t pt_tls = 7;
constexpr std::uint32_t pt_gnu_eh_frame = 0x6474e550;
constexpr std::uint32_t pt_gnu_relro = 0x6474e552;
constexpr std::uint32_t pt_gnu_property = 0x6474e553;
constexpr std::uint32_t pf_x = 1;
constexpr std::uint32_t pf_w = 2;
constexpr std::uint32_t pf_r = 4;
constexpr std::uint32_t sht_nobits = 8;
constexpr std::uint32_t sht_dynsym = 11;
constexpr std::uint64_t shf_alloc = 0x2;

// Dynamic tags.
constexpr std::uint64_t dt_null = 0;
constexpr std::uint64_t dt_needed = 1;
constexpr std::uint64_t dt_pltrelsz = 2;
constexpr std::uint64_t dt_pltgot = 3;
constexpr std::uint64_t dt_hash = 4;
constexpr std::uint64_t dt_strtab = 5;
constexpr std::uint64_t dt_symtab = 6;
constexpr std::uint64_t dt_rela = 7;
constexpr std::uint64_t dt_relasz = 8;
constexpr std::uint64_t dt_relaent = 9;
constexpr std::uint64_t dt_strsz = 10;
constexpr std::uint64_t dt_syment = 11;
constexpr std::uint64_t dt_init = 12;
constexpr std::uint64_t dt_fini = 13;
constexpr std::uint64_t dt_soname = 14;
constexpr std::uint64_t dt_rpath = 15;
constexpr std::uint64_t dt_rel = 17;
constexpr std::uint64_t dt_relsz = 18;
constexpr std::uint64_t dt_relent = 19;
constexpr std::uint64_t dt_pltrel = 20;
constexpr std::uint64_t dt_textrel = 22;
constexpr std::uint64_t dt_jmprel = 23;
constexpr std::uint64_t dt_init_array = 25;
constexpr std::uint64_t dt_fini_array = 26;
constexpr std::uint64_t dt_init_arraysz = 27;
constexpr std::uint64_t dt_fini_arraysz = 28;
constexpr std::uint64_t dt_runpath = 29;
constexpr std::uint64_t dt_flags = 30;
constexpr std::uint64_t dt_preinit_array = 32;
constexpr std::uint64_t dt_preinit_arraysz = 33;
constexpr std::uint64_t dt_relrsz = 35;
constexpr std::uint64_t dt_relr = 36;
constexpr std::uint64_t dt_relrent = 37;
constexpr std::uint64_t dt_gnu_hash = 0x6ffffef5;
constexpr std::uint64_t dt_versym = 0x6ffffff0;
constexpr std::uint64_t dt_relacount = 0x6ffffff9;
constexpr std::uint64_t dt_relcount = 0x6ffffffa;
constexpr std::uint64_t dt_verdef = 0x6ffffffc;
constexpr std::uint64_t dt_verneed = 0x6ffffffe;
constexpr std::uint64_t dt_auxiliary = 0x7ffffffd;
constexpr std::uint64_t dt_filter = 0x7fffffff;
constexpr std::uint64_t dt_mips_local_gotno = 0x7000000a;
constexpr std::uint64_t dt_mips_symtabno = 0x70000011;
constexpr std::uint64_t dt_mips_gotsym = 0x70000013;
constexpr std::uint64_t df_textrel = 0x4;
constexpr std::uint64_t df_static_tls = 0x10;

constexpr std::uint8_t stb_local = 0;
constexpr std::uint8_t stt_object = 1;
constexpr std::uint8_t stt_func = 2;
constexpr std::uint8_t stt_tls = 6;
constexpr std::uint8_t stt_gnu_ifunc = 10;

constexpr std::uint16_t em_386 = 3;
constexpr std::uint16_t em_mips = 8;
constexpr std::uint16_t em_x86_64 = 62;
constexpr std::uint16_t em_aarch64 = 183;

constexpr std::uint64_t page = 4096;
// The most a module's mapping may span, and the most alignment a segment may ask for.
constexpr std::uint64_t max_span = 256ull << 20;
constexpr std::uint64_t max_align = 1ull << 20;

// The relocations of the machine that a module may have: what the module build produces. Others
// (copies, TLS, IFUNC resolvers) would have the dynamic linker copy or run what the file says.
struct RelocTypes {
    bool rela;              // the machine's relocations carry their addend
    std::uint32_t relative; // base + addend, no symbol
    std::vector<std::uint32_t> allowed;
};

std::optional<RelocTypes> reloc_types(std::uint16_t machine)
{
    switch (machine) {
    case em_x86_64:
        return RelocTypes{true, 8, {0, 1, 6, 7, 8}}; // NONE 64 GLOB_DAT JUMP_SLOT RELATIVE
    case em_aarch64:
        return RelocTypes{true, 1027, {0, 257, 1025, 1026, 1027}};
    case em_386:
        return RelocTypes{false, 8, {0, 1, 6, 7, 8}};
    case em_mips:
        return RelocTypes{false, 3, {0, 2, 3, 127}}; // NONE 32 REL32 JUMP_SLOT
    }
    return std::nullopt;
}

struct Segment {
    std::uint64_t vaddr, memsz, offset, filesz;
    std::uint32_t flags;
};

struct Fault {
    bool truncated;
    std::string why;
};

class Checker
{
  public:
    Checker(std::span<const std::uint8_t> image, bool is64, bool big, std::uint16_t machine,
            const std::vector<ElfSection> &sections,
            const std::vector<std::uint64_t> &function_starts)
        : image_(image), r_(image, big), is64_(is64), machine_(machine), sections_(sections),
          function_starts_(function_starts), word_(is64 ? 8 : 4)
    {
    }

    std::optional<Fault> run(std::span<const ElfSymbolUse> uses)
    {
        if (!header() || !program_headers() || !dynamic_entries() || !strings() || !hash_tables() ||
            !symbols() || !relocations() || !mips_got() || !load_code() || !symbol_uses(uses))
            return fault_;
        return std::nullopt;
    }

  private:
    bool fail(std::string why)
    {
        fault_ = Fault{false, std::move(why)};
        return false;
    }
    bool cut(std::string why)
    {
        fault_ = Fault{true, std::move(why)};
        return false;
    }

    std::uint64_t u(std::uint64_t at, unsigned width) { return r_.uint(at, width); }
    std::uint64_t word(std::uint64_t at) { return r_.uint(at, word_); }

    // The file offset of [vaddr, vaddr + len) when a segment's file bytes hold all of it.
    std::optional<std::uint64_t> file_at(std::uint64_t vaddr, std::uint64_t len) const
    {
        for (const Segment &s : loads_)
            if (vaddr >= s.vaddr && vaddr - s.vaddr <= s.filesz &&
                len <= s.filesz - (vaddr - s.vaddr))
                return s.offset + (vaddr - s.vaddr);
        return std::nullopt;
    }
    // The segment whose memory holds all of [vaddr, vaddr + len).
    const Segment *segment_of(std::uint64_t vaddr, std::uint64_t len) const
    {
        for (const Segment &s : loads_)
            if (vaddr >= s.vaddr && vaddr - s.vaddr <= s.memsz &&
                len <= s.memsz - (vaddr - s.vaddr))
                return &s;
        return nullptr;
    }
    bool writable(std::uint64_t vaddr, std::uint64_t len) const
    {
        const Segment *s = segment_of(vaddr, len);
        return s && (s->flags & pf_w);
    }
    // Tables the dynamic linker reads while it relocates must not be among what it writes.
    bool read_only(std::uint64_t vaddr, std::uint64_t len) const
    {
        const Segment *s = segment_of(vaddr, len);
        return s && !(s->flags & pf_w);
    }
    bool executable(std::uint64_t vaddr) const
    {
        const Segment *s = segment_of(vaddr, 1);
        return s && (s->flags & pf_x);
    }
    // Inside the pages that become read-only once relocated.
    bool in_relro(std::uint64_t vaddr, std::uint64_t len) const
    {
        return relro_end_ > relro_start_ && vaddr < relro_end_ && vaddr + len > relro_start_;
    }

    bool header()
    {
        if (u(16, 2) != type_dyn)
            return fail("not a shared object");
        phoff_ = word(is64_ ? 32 : 28);
        phentsize_ = u(is64_ ? 54 : 42, 2);
        phnum_ = u(is64_ ? 56 : 44, 2);
        if (phentsize_ != (is64_ ? 56u : 32u) || phnum_ == 0)
            return fail("bad program header table");
        if (!r_.in_range(phoff_, phnum_ * phentsize_))
            return cut("program headers");
        return true;
    }

    bool program_headers()
    {
        std::vector<Segment> others;
        std::uint64_t relro_vaddr = 0, relro_memsz = 0;
        bool relro = false, dynamic = false;
        for (std::uint64_t i = 0; i < phnum_; i++) {
            const std::uint64_t h = phoff_ + i * phentsize_;
            const std::uint32_t type = static_cast<std::uint32_t>(u(h, 4));
            Segment s{};
            s.flags = static_cast<std::uint32_t>(u(is64_ ? h + 4 : h + 24, 4));
            s.offset = word(is64_ ? h + 8 : h + 4);
            s.vaddr = word(is64_ ? h + 16 : h + 8);
            s.filesz = word(is64_ ? h + 32 : h + 16);
            s.memsz = word(is64_ ? h + 40 : h + 20);
            const std::uint64_t align = word(is64_ ? h + 48 : h + 28);
            if (s.filesz && !r_.in_range(s.offset, s.filesz))
                return cut("program header " + std::to_string(i));
            if (s.memsz > max_span || s.vaddr > max_span)
                return fail("program header " + std::to_string(i) + " beyond any module");
            switch (type) {
            case pt_load:
                // Every segment is readable: the dynamic linker and the unwinder read the
                // headers and tables in them.
                if (!(s.flags & pf_r))
                    return fail("a loadable segment that cannot be read");
                // Code is never zero-filled memory: all of an executable segment is in the file.
                if ((s.flags & pf_x) && s.filesz != s.memsz)
                    return fail("an executable segment without its bytes");
                if (s.filesz > s.memsz || align < page || align > max_align ||
                    (align & (align - 1)) || (s.vaddr - s.offset) % align)
                    return fail("bad loadable segment " + std::to_string(i));
                // In address order and apart, as the dynamic linker maps them one after another.
                if (!loads_.empty()) {
                    const Segment &prev = loads_.back();
                    if ((prev.vaddr + prev.memsz + page - 1) / page > s.vaddr / page)
                        return fail("loadable segments overlap or are out of order");
                }
                loads_.push_back(s);
                break;
            case pt_dynamic:
                if (dynamic)
                    return fail("two dynamic sections");
                dynamic = true;
                dynamic_ = s;
                break;
            case pt_gnu_relro:
                relro = true;
                relro_vaddr = s.vaddr;
                relro_memsz = s.memsz;
                break;
            case pt_tls:
                return fail("thread-local storage");
            case pt_interp:
                return fail("an interpreter");
            case pt_gnu_eh_frame:
            case pt_gnu_property:
                others.push_back(s);
                break;
            }
        }
        if (loads_.empty())
            return fail("no loadable segment");
        if (!dynamic || dynamic_.memsz < 2 * word_)
            return fail("no dynamic section");
        // Read from the mapped image: the dynamic section and the tables the unwinder and the
        // dynamic linker read there.
        others.push_back(dynamic_);
        for (const Segment &s : others)
            if (s.memsz && !file_at(s.vaddr, s.memsz))
                return cut("a segment outside the loaded file");
        // Adjusted in place when marked writable.
        if ((dynamic_.flags & pf_w) && !writable(dynamic_.vaddr, dynamic_.memsz))
            return fail("a writable dynamic section in read-only memory");
        // The sections are where the segments put them: what the file says is its code or its
        // tables is what the dynamic linker maps there.
        for (const ElfSection &sec : sections_) {
            if (!(sec.flags & shf_alloc) || sec.type == sht_nobits || sec.size == 0)
                continue;
            auto at = file_at(sec.addr, sec.size);
            if (!at || *at != sec.offset)
                return fail("sections that the segments do not map");
        }
        if (relro) {
            if (!writable(relro_vaddr, relro_memsz))
                return fail("read-only after relocation outside writable memory");
            relro_start_ = relro_vaddr / page * page;
            relro_end_ = (relro_vaddr + relro_memsz) / page * page;
        }
        return true;
    }

    bool dynamic_entries()
    {
        const std::uint64_t at = *file_at(dynamic_.vaddr, dynamic_.memsz);
        const std::uint64_t entsize = 2 * word_;
        bool ended = false;
        for (std::uint64_t e = 0; e + entsize <= dynamic_.memsz; e += entsize) {
            const std::uint64_t tag = word(at + e);
            if (tag == dt_null) {
                ended = true;
                break;
            }
            // The dynamic linker keeps the last entry of a tag.
            tags_[tag] = word(at + e + word_);
        }
        if (!ended)
            return fail("a dynamic section without its end");
        // One object that links to the kernel and to other modules only through their exports:
        // no libraries of its own, no versions to match against them.
        for (std::uint64_t t : {dt_needed, dt_auxiliary, dt_filter})
            if (has(t))
                return fail("a dependency on another object");
        for (std::uint64_t t : {dt_versym, dt_verneed, dt_verdef})
            if (has(t))
                return fail("symbol versions");
        if (has(dt_textrel) || (tag(dt_flags) & (df_textrel | df_static_tls)))
            return fail("relocations of its code or static thread-local storage");
        return true;
    }

    bool has(std::uint64_t t) const { return tags_.count(t) != 0; }
    std::uint64_t tag(std::uint64_t t) const
    {
        auto it = tags_.find(t);
        return it == tags_.end() ? 0 : it->second;
    }

    // A string of the dynamic string table that ends inside it: one that starts at or before
    // its last NUL.
    bool string_ok(std::uint64_t index) const { return last_nul_ && index < *last_nul_ + 1; }

    bool strings()
    {
        if (!has(dt_strtab) || !has(dt_strsz) || !has(dt_symtab))
            return fail("no dynamic symbol or string table");
        strsz_ = tag(dt_strsz);
        auto at = file_at(tag(dt_strtab), strsz_);
        if (!at)
            return cut("the dynamic string table");
        strtab_ = *at;
        for (std::uint64_t i = strsz_; i > 0; i--)
            if (image_[strtab_ + i - 1] == 0) {
                last_nul_ = i - 1;
                break;
            }
        if (!read_only(tag(dt_strtab), strsz_))
            return fail("a string table that relocations could change");
        for (std::uint64_t t : {dt_soname, dt_rpath, dt_runpath})
            if (has(t) && !string_ok(tag(t)))
                return fail("a name outside the string table");
        return true;
    }

    // The symbol count: what the hash tables reach (the dynamic linker knows no other).
    bool hash_tables()
    {
        if (!has(dt_hash) && !has(dt_gnu_hash))
            return fail("no hash table");
        if (has(dt_hash) && !sysv_hash())
            return false;
        if (has(dt_gnu_hash) && !gnu_hash())
            return false;
        if (has(dt_syment) && tag(dt_syment) != symsize())
            return fail("bad symbol entry size");
        if (nsyms_ == 0 || !file_at(tag(dt_symtab), nsyms_ * symsize()))
            return cut("the dynamic symbol table");
        symtab_ = *file_at(tag(dt_symtab), nsyms_ * symsize());
        if (!read_only(tag(dt_symtab), nsyms_ * symsize()))
            return fail("a symbol table that relocations could change");
        return true;
    }

    std::uint64_t symsize() const { return is64_ ? 24 : 16; }

    bool sysv_hash()
    {
        auto head = file_at(tag(dt_hash), 8);
        if (!head)
            return cut("the hash table");
        const std::uint64_t nbucket = u(*head, 4), nchain = u(*head + 4, 4);
        if (nbucket == 0)
            return fail("bad hash table");
        auto table = file_at(tag(dt_hash), 8 + 4 * (nbucket + nchain));
        if (nbucket > image_.size() || nchain > image_.size() || !table)
            return cut("the hash table");
        if (!read_only(tag(dt_hash), 8 + 4 * (nbucket + nchain)))
            return fail("a hash table that relocations could change");
        // Every chain ends, and no symbol is on two: a lookup cannot go round for ever.
        std::vector<bool> seen(nchain);
        const std::uint64_t chains = *table + 8 + 4 * nbucket;
        for (std::uint64_t b = 0; b < nbucket; b++) {
            for (std::uint64_t i = u(*table + 8 + 4 * b, 4); i != 0; i = u(chains + 4 * i, 4)) {
                if (i >= nchain || seen[i])
                    return fail("a hash chain that does not end");
                seen[i] = true;
            }
        }
        nsyms_ = std::max(nsyms_, nchain);
        return true;
    }

    bool gnu_hash()
    {
        auto head = file_at(tag(dt_gnu_hash), 16);
        if (!head)
            return cut("the GNU hash table");
        const std::uint64_t nbuckets = u(*head, 4), symoffset = u(*head + 4, 4),
                            bloom = u(*head + 8, 4), shift = u(*head + 12, 4);
        if (nbuckets == 0 || bloom == 0 || (bloom & (bloom - 1)) || shift >= 32)
            return fail("bad GNU hash table");
        const std::uint64_t buckets_size = 16 + bloom * word_ + 4 * nbuckets;
        auto table = file_at(tag(dt_gnu_hash), buckets_size);
        if (bloom > image_.size() || nbuckets > image_.size() || !table)
            return cut("the GNU hash table");
        const std::uint64_t buckets = *table + 16 + bloom * word_;
        const std::uint64_t chains = buckets + 4 * nbuckets;
        std::vector<std::uint64_t> starts;
        for (std::uint64_t b = 0; b < nbuckets; b++) {
            const std::uint64_t i = u(buckets + 4 * b, 4);
            if (i != 0 && i < symoffset)
                return fail("a GNU hash bucket below its symbols");
            if (i != 0)
                starts.push_back(i);
        }
        // A chain ends at the first hash with its low bit set: one pass from the lowest start
        // finds the end of the chain of every bucket.
        std::sort(starts.begin(), starts.end());
        std::uint64_t count = symoffset, end = 0;
        for (std::uint64_t start : starts) {
            if (start <= end && end != 0)
                continue;
            for (end = start;; end++) {
                const std::uint64_t at = chains + 4 * (end - symoffset);
                if (!file_at(tag(dt_gnu_hash) + (at - *table), 4))
                    return cut("a GNU hash chain");
                if (u(at, 4) & 1)
                    break;
            }
            count = std::max(count, end + 1);
        }
        if (!read_only(tag(dt_gnu_hash), 4 * (count - symoffset) + (chains - *table)))
            return fail("a hash table that relocations could change");
        nsyms_ = std::max(nsyms_, count);
        return true;
    }

    std::uint64_t sym_at(std::uint64_t index) const { return symtab_ + index * symsize(); }
    std::uint32_t sym_name(std::uint64_t i) { return static_cast<std::uint32_t>(u(sym_at(i), 4)); }
    std::uint8_t sym_info(std::uint64_t i)
    {
        return static_cast<std::uint8_t>(u(sym_at(i) + (is64_ ? 4 : 12), 1));
    }
    std::uint8_t sym_other(std::uint64_t i)
    {
        return static_cast<std::uint8_t>(u(sym_at(i) + (is64_ ? 5 : 13), 1));
    }
    std::uint16_t sym_shndx(std::uint64_t i)
    {
        return static_cast<std::uint16_t>(u(sym_at(i) + (is64_ ? 6 : 14), 2));
    }
    std::uint64_t sym_value(std::uint64_t i) { return word(sym_at(i) + (is64_ ? 8 : 4)); }
    std::uint64_t sym_size(std::uint64_t i) { return word(sym_at(i) + (is64_ ? 16 : 8)); }

    bool symbols()
    {
        for (std::uint64_t i = 1; i < nsyms_; i++) {
            if (!string_ok(sym_name(i)))
                return fail("a symbol name outside the string table");
            const std::uint8_t type = sym_info(i) & 0xf;
            // An undefined symbol that is local or not visible would bind to address 0 of the
            // module itself.
            if (sym_shndx(i) == 0 && ((sym_info(i) >> 4) == stb_local || (sym_other(i) & 3) != 0))
                return fail("an undefined local symbol");
            // The dynamic linker would run the resolver of an IFUNC as it binds it.
            if (sym_shndx(i) != 0 && (type == stt_gnu_ifunc || type == stt_tls))
                return fail("an indirect or thread-local symbol");
        }
        // The tables the loader reads its symbols from must be the ones the dynamic linker binds.
        for (const ElfSection &s : sections_) {
            if (s.type != sht_dynsym)
                continue;
            if (s.addr != tag(dt_symtab) || s.offset != symtab_ || s.size != nsyms_ * symsize() ||
                s.link >= sections_.size() || sections_[s.link].offset != strtab_ ||
                sections_[s.link].size > strsz_)
                return fail("symbol tables that disagree");
        }
        return true;
    }

    // Every relocation: a type of the module build, a symbol of the table, a target in writable
    // memory, and for a relative one an addend inside the module's image.
    bool relocations()
    {
        auto types = reloc_types(machine_);
        if (!types)
            return fail("relocations of an unknown machine");
        const std::uint64_t entsize = (types->rela ? 3 : 2) * word_;
        const std::uint64_t table = types->rela ? dt_rela : dt_rel;
        const std::uint64_t table_size = types->rela ? dt_relasz : dt_relsz;
        const std::uint64_t table_ent = types->rela ? dt_relaent : dt_relent;
        const std::uint64_t count_tag = types->rela ? dt_relacount : dt_relcount;
        if (has(types->rela ? dt_rel : dt_rela))
            return fail("relocations of another machine");
        if (has(table) && (!has(table_size) || tag(table_ent) != entsize ||
                           !relocs(*types, tag(table), tag(table_size), tag(count_tag))))
            return fault_ ? false : fail("bad relocation table");
        if (has(dt_jmprel)) {
            if (tag(dt_pltrel) != table || !has(dt_pltrelsz))
                return fail("bad PLT relocations");
            if (!relocs(*types, tag(dt_jmprel), tag(dt_pltrelsz), 0))
                return false;
        } else if (has(dt_pltrel) && tag(dt_pltrel) != table) {
            return fail("bad PLT relocations");
        }
        if (!plt_slots())
            return false;
        if (has(count_tag) && !has(table))
            return fail("a relative count without relocations");
        if (has(dt_relr) || has(dt_relrsz) || has(dt_relrent))
            return relr();
        return true;
    }

    bool relocs(const RelocTypes &types, std::uint64_t vaddr, std::uint64_t size,
                std::uint64_t relative_count)
    {
        const std::uint64_t entsize = (types.rela ? 3 : 2) * word_;
        if (size % entsize)
            return fail("a relocation table of a part entry");
        auto at = file_at(vaddr, size);
        if (!at)
            return cut("a relocation table");
        if (!read_only(vaddr, size))
            return fail("a relocation table that relocations could change");
        const std::uint64_t n = size / entsize;
        // The dynamic linker takes that many first entries as relative without looking.
        if (relative_count > n)
            return fail("more relative relocations than relocations");
        for (std::uint64_t e = 0; e < n; e++) {
            const std::uint64_t rec = *at + e * entsize;
            const std::uint64_t offset = word(rec), info = word(rec + word_);
            const std::uint64_t type = is64_ ? info & 0xffffffff : info & 0xff;
            const std::uint64_t sym = is64_ ? info >> 32 : info >> 8;
            if (std::find(types.allowed.begin(), types.allowed.end(), type) == types.allowed.end())
                return fail("relocation type " + std::to_string(type));
            if (e < relative_count && type != types.relative)
                return fail("a counted relative relocation of another type");
            if (type == 0)
                continue;
            if (sym >= nsyms_)
                return fail("a relocation of a symbol beyond the table");
            if (!writable(offset, word_))
                return fail("a relocation outside writable memory");
            if (jump_slot(type))
                jump_slots_.push_back(offset);
            std::uint64_t addend = types.rela ? word(rec + 2 * word_) : inplace(offset);
            if (type == types.relative && sym == 0) {
                if (addend > span())
                    return fail("a relative relocation outside the module");
                relative_[offset] = addend;
            }
        }
        return true;
    }

    // Where the PLT has a GOT (not on MIPS), the code calls through each slot after the reserved
    // ones: every slot must be bound by a jump-slot relocation of its own, or a call would jump
    // to the slot's unrelocated value.
    bool plt_slots()
    {
        if (machine_ == em_mips)
            return true;
        const std::uint64_t reserved = 3 * word_;
        const std::uint64_t got = tag(dt_pltgot);
        const std::uint64_t slots = has(dt_jmprel) ? jump_slots_.size() : 0;
        for (const ElfSection &s : sections_) {
            if (s.name != ".got.plt")
                continue;
            // A module that calls nothing through the PLT may keep the reserved words alone,
            // without a DT_PLTGOT (the linker does so at -O2).
            if (!has(dt_pltgot) && s.size <= reserved && jump_slots_.empty())
                continue;
            if (s.addr != got || s.size != reserved + slots * word_)
                return fail("PLT slots without their relocations");
        }
        std::sort(jump_slots_.begin(), jump_slots_.end());
        for (std::uint64_t i = 0; i < jump_slots_.size(); i++)
            if (jump_slots_[i] != got + reserved + i * word_)
                return fail("PLT slots without their relocations");
        return true;
    }

    // What a relocation without an addend of its own adds to: the word at its target.
    std::uint64_t inplace(std::uint64_t vaddr)
    {
        auto at = file_at(vaddr, word_);
        return at ? word(*at) : 0;
    }

    bool jump_slot(std::uint64_t type) const
    {
        return (machine_ == em_x86_64 && type == 7) || (machine_ == em_386 && type == 7) ||
               (machine_ == em_aarch64 && type == 1026);
    }

    std::uint64_t span() const
    {
        const Segment &last = loads_.back();
        return last.vaddr + last.memsz;
    }

    // Packed relative relocations: addresses, and bitmaps of the words after the last one.
    bool relr()
    {
        if (tag(dt_relrent) != word_ || tag(dt_relrsz) % word_ || !has(dt_relr))
            return fail("bad packed relocations");
        auto at = file_at(tag(dt_relr), tag(dt_relrsz));
        if (!at)
            return cut("packed relocations");
        std::uint64_t next = 0;
        for (std::uint64_t e = 0; e < tag(dt_relrsz); e += word_) {
            const std::uint64_t entry = word(*at + e);
            if (!(entry & 1)) {
                if (!writable(entry, word_))
                    return fail("a relocation outside writable memory");
                relative_[entry] = inplace(entry);
                next = entry + word_;
                continue;
            }
            for (unsigned bit = 1; bit < 8 * word_; bit++) {
                const std::uint64_t target = next + (bit - 1) * word_;
                if ((entry >> bit) & 1) {
                    if (!writable(target, word_))
                        return fail("a relocation outside writable memory");
                    relative_[target] = inplace(target);
                }
            }
            next += (8 * word_ - 1) * word_;
        }
        return true;
    }

    // MIPS: the dynamic linker relocates the local entries of the GOT and fills its global ones
    // from the symbols GOTSYM on.
    bool mips_got()
    {
        if (machine_ != em_mips || !has(dt_pltgot))
            return true;
        const std::uint64_t local = tag(dt_mips_local_gotno), gotsym = tag(dt_mips_gotsym),
                            symtabno = tag(dt_mips_symtabno);
        if (local < 2 || gotsym > symtabno || symtabno > nsyms_ || local > image_.size() ||
            !writable(tag(dt_pltgot), (local + symtabno - gotsym) * word_))
            return fail("a GOT outside writable memory");
        return true;
    }

    // Code the dynamic linker runs: in executable memory, and where the symbol tables know of
    // functions, at the start of one.
    bool code_at(std::uint64_t vaddr) const
    {
        return executable(vaddr) &&
               (function_starts_.empty() ||
                std::binary_search(function_starts_.begin(), function_starts_.end(), vaddr));
    }

    // The code run as the file is mapped and unmapped, named by a relative relocation for an
    // array entry (whose file value is meaningless until relocated).
    bool load_code()
    {
        for (std::uint64_t t : {dt_init, dt_fini})
            if (has(t) && !code_at(tag(t)))
                return fail("load code outside executable memory");
        const std::pair<std::uint64_t, std::uint64_t> arrays[] = {
            {dt_init_array, dt_init_arraysz},
            {dt_fini_array, dt_fini_arraysz},
            {dt_preinit_array, dt_preinit_arraysz}};
        for (const auto &[array, size] : arrays) {
            if (!has(array) && !has(size))
                continue;
            // The dynamic linker takes the size of an array it finds without looking for it.
            if (!has(array) || !has(size) || tag(size) % word_ ||
                !segment_of(tag(array), tag(size)))
                return fail("a load code array outside the module");
            for (std::uint64_t at = tag(array); at < tag(array) + tag(size); at += word_) {
                auto it = relative_.find(at);
                if (it == relative_.end() || !code_at(it->second))
                    return fail("load code outside executable memory");
            }
        }
        return true;
    }

    // The symbols the loader uses once the file is mapped are where it uses them.
    bool symbol_uses(std::span<const ElfSymbolUse> uses)
    {
        for (const ElfSymbolUse &use : uses) {
            for (std::uint64_t i = 1; i < nsyms_; i++) {
                if (sym_shndx(i) == 0 || std::string_view(reinterpret_cast<const char *>(
                                             image_.data() + strtab_ + sym_name(i))) != use.name)
                    continue;
                const std::uint8_t type = sym_info(i) & 0xf;
                const std::uint64_t value = sym_value(i);
                if (use.use == ElfSymbolUse::written_object &&
                    (type != stt_object || sym_size(i) < use.size || !writable(value, use.size) ||
                     in_relro(value, use.size)))
                    return fail(std::string(use.name) + " outside writable memory");
                if (use.use == ElfSymbolUse::read_object && !segment_of(value, use.size))
                    return fail(std::string(use.name) + " outside the module");
                if (use.use == ElfSymbolUse::called_function &&
                    (type != stt_func || !code_at(value)))
                    return fail(std::string(use.name) + " outside executable memory");
            }
        }
        return true;
    }

    std::span<const std::uint8_t> image_;
    ElfReader r_;
    bool is64_;
    std::uint16_t machine_;
    const std::vector<ElfSection> &sections_;
    const std::vector<std::uint64_t> &function_starts_;
    unsigned word_;
    std::optional<Fault> fault_;

    std::uint64_t phoff_ = 0, phentsize_ = 0, phnum_ = 0;
    std::vector<Segment> loads_;
    Segment dynamic_{};
    std::uint64_t relro_start_ = 0, relro_end_ = 0;
    std::map<std::uint64_t, std::uint64_t> tags_;
    std::uint64_t strtab_ = 0, strsz_ = 0, symtab_ = 0, nsyms_ = 0;
    std::optional<std::uint64_t> last_nul_; // in the string table
    // Targets of relative relocations and what they will hold, less the load address.
    std::map<std::uint64_t, std::uint64_t> relative_;
    std::vector<std::uint64_t> jump_slots_; // targets of the jump-slot relocations
};

} // namespace

ElfMappingCheck ElfFile::check_mapping(std::span<const ElfSymbolUse> uses) const
{
    Checker checker(image_, is64_, big_, machine_, sections_, function_starts_);
    ElfMappingCheck result;
    if (auto fault = checker.run(uses)) {
        result.ok = false;
        result.truncated = fault->truncated;
        result.why = fault->why;
    }
    return result;
}

} // namespace kernel
