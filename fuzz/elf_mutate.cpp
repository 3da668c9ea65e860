/*
 * Damages an ELF image in place in up to three rounds and describes each change in a line of text.
 * Before the first round one pass over the headers lists the fields worth corrupting, with their
 * offsets and widths, and the byte ranges of executable sections. A round then sets one field,
 * overwrites a few bytes outside those ranges or cuts the file short. The lists are not rebuilt
 * between rounds, so a field is checked against the current size before use. The choices are drawn
 * from the caller's generator, so an added or moved draw changes what a seed produces.
 */
#include "elf_mutate.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace fuzz
{

namespace
{

constexpr std::uint32_t sht_dynsym = 11;
constexpr std::uint32_t sht_rela = 4;
constexpr std::uint32_t sht_rel = 9;
constexpr std::uint32_t sht_hash = 5;
constexpr std::uint32_t sht_gnu_hash = 0x6ffffff6;
constexpr std::uint32_t sht_strtab = 3;
constexpr std::uint64_t shf_execinstr = 0x4;
constexpr std::uint32_t pt_dynamic = 2;

// A field of the file: where it is, how wide, and what it is called in a report.
struct Field {
    std::size_t offset;
    // In bytes: 1, 2, 4 or 8.
    unsigned width;
    std::string name;
};

struct Range {
    std::size_t begin, end;
};

// Reads the original file's layout, with its own byte order and class.
class Layout
{
  public:
    explicit Layout(const std::vector<std::uint8_t> &image) : image_(image)
    {
        // 64 bytes is the length of the 64-bit ELF header. For a shorter file or another magic
        // both lists stay empty, and corrupt_module can then only change bytes or cut.
        if (image.size() < 64 || image[0] != 0x7f || image[1] != 'E' || image[2] != 'L' ||
            image[3] != 'F')
            return;
        // Only the value 2 means 64-bit or big-endian; anything else is treated as 32-bit or
        // little-endian. All the steps below depend on these three, so they are set first.
        is64_ = image[4] == 2;
        big_ = image[5] == 2;
        word_ = is64_ ? 8 : 4;
        // header comes first: it reads the table offsets and counts that the other two loop over.
        header();
        program_headers();
        section_headers();
    }

    std::vector<Field> fields;
    std::vector<Range> code; // file bytes of executable sections

  private:
    std::uint64_t read(std::size_t at, unsigned width) const
    {
        // Past the end the answer is 0, not an error, so a count or length read there makes its
        // loop run zero times.
        if (at + width > image_.size())
            return 0;
        std::uint64_t v = 0;
        for (unsigned i = 0; i < width; i++)
            v |= std::uint64_t{image_[at + i]} << (big_ ? 8 * (width - 1 - i) : 8 * i);
        return v;
    }

    void add(std::size_t at, unsigned width, std::string name)
    {
        // Tables may claim more than the file holds; an entry that ends past the file is left out
        // here.
        if (at + width <= image_.size())
            fields.push_back({at, width, std::move(name)});
    }

    void header()
    {
        // e_entry, e_phoff and e_shoff are one word each and push back all that follows: e_flags
        // is at 24 + 3 * 4 = 36 in a 32-bit file and at 24 + 3 * 8 = 48 in a 64-bit one.
        const unsigned w = word_;
        add(4, 1, "e_ident[EI_CLASS]");
        add(5, 1, "e_ident[EI_DATA]");
        add(6, 1, "e_ident[EI_VERSION]");
        add(7, 1, "e_ident[EI_OSABI]");
        add(16, 2, "e_type");
        add(18, 2, "e_machine");
        add(20, 4, "e_version");
        add(24, w, "e_entry");
        add(24 + w, w, "e_phoff");
        add(24 + 2 * w, w, "e_shoff");
        add(24 + 3 * w, 4, "e_flags");
        add(28 + 3 * w, 2, "e_ehsize");
        add(30 + 3 * w, 2, "e_phentsize");
        add(32 + 3 * w, 2, "e_phnum");
        add(34 + 3 * w, 2, "e_shentsize");
        add(36 + 3 * w, 2, "e_shnum");
        add(38 + 3 * w, 2, "e_shstrndx");
        phoff_ = read(24 + w, w);
        shoff_ = read(24 + 2 * w, w);
        phnum_ = read(32 + 3 * w, 2);
        shnum_ = read(36 + 3 * w, 2);
    }

    void program_headers()
    {
        const std::size_t size = is64_ ? 56 : 32;
        for (std::uint64_t i = 0; i < phnum_ && i < 64; i++) {
            const std::size_t h = static_cast<std::size_t>(phoff_ + i * size);
            const std::string n = "phdr[" + std::to_string(i) + "].";
            if (is64_) {
                // p_flags is the second member of a 64-bit entry but the seventh of a 32-bit one,
                // hence two name lists.
                const char *names[] = {"p_offset", "p_vaddr", "p_paddr",
                                       "p_filesz", "p_memsz", "p_align"};
                add(h, 4, n + "p_type");
                add(h + 4, 4, n + "p_flags");
                for (unsigned f = 0; f < 6; f++)
                    add(h + 8 + 8 * f, 8, n + names[f]);
            } else {
                const char *names[] = {"p_type",   "p_offset", "p_vaddr", "p_paddr",
                                       "p_filesz", "p_memsz",  "p_flags", "p_align"};
                for (unsigned f = 0; f < 8; f++)
                    add(h + 4 * f, 4, n + names[f]);
            }
            if (read(h, 4) == pt_dynamic) {
                // p_offset and p_filesz of this entry say where the dynamic entries are. Each
                // takes two words, so 480 bytes in a 64-bit file make 480 / 16 = 30 entries.
                const std::uint64_t off = read(is64_ ? h + 8 : h + 4, word_);
                const std::uint64_t len = read(is64_ ? h + 32 : h + 16, word_);
                for (std::uint64_t e = 0; e < len / (2 * word_) && e < 64; e++) {
                    const std::size_t at = static_cast<std::size_t>(off + e * 2 * word_);
                    add(at, word_, "dynamic[" + std::to_string(e) + "].d_tag");
                    add(at + word_, word_, "dynamic[" + std::to_string(e) + "].d_val");
                }
            }
        }
    }

    void section_headers()
    {
        const std::size_t size = is64_ ? 64 : 40;
        for (std::uint64_t i = 0; i < shnum_ && i < 128; i++) {
            const std::size_t h = static_cast<std::size_t>(shoff_ + i * size);
            const std::string n = "shdr[" + std::to_string(i) + "].";
            const unsigned w = word_;
            add(h, 4, n + "sh_name");
            add(h + 4, 4, n + "sh_type");
            add(h + 8, w, n + "sh_flags");
            add(h + 8 + w, w, n + "sh_addr");
            add(h + 8 + 2 * w, w, n + "sh_offset");
            add(h + 8 + 3 * w, w, n + "sh_size");
            add(h + 8 + 4 * w, 4, n + "sh_link");
            add(h + 12 + 4 * w, 4, n + "sh_info");
            const std::uint32_t type = static_cast<std::uint32_t>(read(h + 4, 4));
            const std::uint64_t flags = read(h + 8, w);
            const std::size_t off = static_cast<std::size_t>(read(h + 8 + 2 * w, w));
            const std::size_t len = static_cast<std::size_t>(read(h + 8 + 3 * w, w));
            if (flags & shf_execinstr)
                code.push_back({off, off + len});
            table(type, off, len, "section[" + std::to_string(i) + "]");
        }
    }

    // Entries of the tables the dynamic linker and the module loader read.
    void table(std::uint32_t type, std::size_t off, std::size_t len, const std::string &n)
    {
        const unsigned w = word_;
        if (type == sht_dynsym) {
            const std::size_t size = is64_ ? 24 : 16;
            for (std::size_t e = 0; e < len / size && e < 256; e++) {
                const std::size_t at = off + e * size;
                const std::string s = n + ".sym[" + std::to_string(e) + "].";
                add(at, 4, s + "st_name");
                if (is64_) {
                    add(at + 4, 1, s + "st_info");
                    add(at + 6, 2, s + "st_shndx");
                    add(at + 8, 8, s + "st_value");
                    add(at + 16, 8, s + "st_size");
                } else {
                    add(at + 4, 4, s + "st_value");
                    add(at + 8, 4, s + "st_size");
                    add(at + 12, 1, s + "st_info");
                    add(at + 14, 2, s + "st_shndx");
                }
            }
        } else if (type == sht_rela || type == sht_rel) {
            // Three words with an addend, two without: 24 bytes for sht_rela in a 64-bit file, 8
            // for sht_rel in a 32-bit one. The division below drops an incomplete last entry.
            const std::size_t size = (type == sht_rela ? 3 : 2) * w;
            for (std::size_t e = 0; e < len / size && e < 2048; e++) {
                const std::size_t at = off + e * size;
                const std::string r = n + ".rel[" + std::to_string(e) + "].";
                add(at, w, r + "r_offset");
                add(at + w, w, r + "r_info");
                if (type == sht_rela)
                    add(at + 2 * w, w, r + "r_addend");
            }
        } else if (type == sht_hash || type == sht_gnu_hash) {
            for (std::size_t at = off; at + 4 <= off + len && at < off + 4096; at += 4)
                add(at, 4, n + ".hash+" + std::to_string(at - off));
        } else if (type == sht_strtab) {
            // Only every eighth of the first 256 bytes, 32 at most. Fields are picked with equal
            // chance, so a long string table listed in full would crowd out the headers.
            for (std::size_t at = off; at < off + len && at < off + 256; at += 8)
                add(at, 1, n + ".strtab+" + std::to_string(at - off));
        }
    }

    const std::vector<std::uint8_t> &image_;
    bool is64_ = false, big_ = false;
    unsigned word_ = 4;
    std::uint64_t phoff_ = 0, shoff_ = 0, phnum_ = 0, shnum_ = 0;
};

std::string hex(std::uint64_t v)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(v));
    return text;
}

std::uint64_t read_field(const std::vector<std::uint8_t> &image, const Field &f, bool big)
{
    // There is no bounds check here or in write_field; the caller makes it.
    std::uint64_t v = 0;
    for (unsigned i = 0; i < f.width; i++)
        v |= std::uint64_t{image[f.offset + i]} << (big ? 8 * (f.width - 1 - i) : 8 * i);
    return v;
}

void write_field(std::vector<std::uint8_t> &image, const Field &f, bool big, std::uint64_t v)
{
    for (unsigned i = 0; i < f.width; i++)
        image[f.offset + i] = static_cast<std::uint8_t>(v >> (big ? 8 * (f.width - 1 - i) : 8 * i));
}

// A telling value for a field that holds old: the edges of its width, near its old value, the
// file's size and beyond it.
std::uint64_t telling_value(Rng &rng, std::uint64_t old, unsigned width, std::size_t file_size)
{
    // Width 8 is a case of its own because shifting a 64-bit value by 64 is undefined. Width 2
    // gives all = 0xffff and top = 0x8000.
    const std::uint64_t all = width == 8 ? ~0ull : (1ull << (8 * width)) - 1;
    const std::uint64_t top = width == 8 ? 1ull << 63 : 1ull << (8 * width - 1);
    switch (rng.below(12)) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return all;
    case 3:
        return top;
    case 4:
        return top - 1;
    case 5:
        return old + 1 + rng.below(16);
    case 6:
        // Wrapping does no harm, since write_field keeps only the low bytes: 0 - 1 in a 2-byte
        // field is stored as 0xffff.
        return old - 1 - rng.below(16);
    case 7:
        return old * 2;
    case 8:
        return old / 2;
    case 9:
        return file_size + rng.below(64);
    case 10:
        return file_size - rng.below(64);
    default:
        return rng.next();
    }
}

bool in_code(const std::vector<Range> &code, std::size_t at)
{
    return std::any_of(code.begin(), code.end(),
                       [at](const Range &r) { return at >= r.begin && at < r.end; });
}

} // namespace

std::vector<std::string> corrupt_module(std::vector<std::uint8_t> &image, Rng &rng)
{
    const Layout layout(image);
    // Kept from the start: e_ident[EI_DATA] is itself a field that a round may overwrite, while
    // the other fields stay in the original byte order.
    const bool big = image.size() > 5 && image[5] == 2;
    std::vector<std::string> done;
    const unsigned count = 1 + static_cast<unsigned>(rng.below(3));
    // A cut can leave no bytes at all, and below(0) would divide by zero.
    for (unsigned n = 0; n < count && !image.empty(); n++) {
        // Half the draws go to fields, 35 in 100 to bytes and 15 to cuts; without fields the first
        // half goes to bytes too.
        const std::size_t what = rng.below(100);
        if (what < 50 && !layout.fields.empty()) {
            const Field &f = rng.pick(layout.fields);
            // An earlier cut may have taken this field away; the round is then spent without a
            // report.
            if (f.offset + f.width > image.size())
                continue;
            const std::uint64_t old = read_field(image, f, big);
            const std::uint64_t v = telling_value(rng, old, f.width, image.size());
            write_field(image, f, big, v);
            done.push_back(f.name + " = " + hex(read_field(image, f, big)) + " (was " + hex(old) +
                           ")");
        } else if (what < 85) {
            const unsigned bytes = 1 + static_cast<unsigned>(rng.below(8));
            std::size_t at = rng.below(image.size());
            const bool run = rng.chance(30);
            std::string where;
            for (unsigned b = 0; b < bytes; b++) {
                // Without a run each byte gets a place of its own. A run steps before it writes,
                // so it starts one past the first draw, and at the end of the file it stays on the
                // last byte.
                if (!run)
                    at = rng.below(image.size());
                else if (at + 1 < image.size())
                    at++;
                // A skipped byte still counts, so a round that lands wholly in code changes and
                // reports nothing.
                if (in_code(layout.code, at))
                    continue;
                image[at] = static_cast<std::uint8_t>(rng.next());
                where += (where.empty() ? "" : ",") + hex(at);
            }
            if (!where.empty())
                done.push_back("bytes at " + where);
        } else {
            // Half the cuts keep any length from 0 up; the others take at most an eighth off the
            // end, 0 to 100 bytes of 800.
            const std::size_t size = rng.chance(50)
                                         ? rng.below(image.size())
                                         : image.size() - rng.below(image.size() / 8 + 1);
            image.resize(size);
            done.push_back("cut to " + std::to_string(size) + " bytes");
        }
    }
    return done;
}

} // namespace fuzz
