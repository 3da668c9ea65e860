#ifndef EMU_KERNEL_ELF_FILE_H
#define EMU_KERNEL_ELF_FILE_H

// Reading a shared object's ELF image: what the module loader needs before it maps the file. Any
// class (32 or 64 bit) and byte order is read with the file's own layout; every field read is
// bounds-checked, so a truncated or corrupt file is refused, never trusted.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kernel
{

inline constexpr std::uint8_t elf_bind_local = 0;
inline constexpr std::uint8_t elf_bind_global = 1;
inline constexpr std::uint8_t elf_bind_weak = 2;
inline constexpr std::uint8_t elf_bind_gnu_unique = 10;
inline constexpr std::uint8_t elf_type_func = 2;

struct ElfSymbol {
    std::string name;
    std::uint64_t value;
    std::uint64_t size;
    std::uint8_t bind;
    std::uint8_t type; // elf_type_func for code
    bool defined;      // false: undefined here, to be bound to another object's definition
};

struct ElfSection {
    std::string name;
    std::uint32_t type;
    std::uint64_t flags;
    std::uint64_t addr;
    std::uint64_t offset;
    std::uint64_t size;
};

class ElfFile
{
  public:
    // Null when the bytes are not a well-formed ELF shared object or executable.
    static std::optional<ElfFile> parse(std::vector<std::uint8_t> image);

    bool is_64bit() const { return is64_; }
    bool big_endian() const { return big_; }
    std::uint16_t machine() const { return machine_; }
    // True when the running program could map this file: same class, byte order and machine.
    bool matches_host() const;

    const std::vector<ElfSymbol> &dynamic_symbols() const { return dynsyms_; }
    const ElfSymbol *dynamic_symbol(std::string_view name) const;
    // The full symbol table (.symtab), local symbols included; empty when the file is stripped.
    const std::vector<ElfSymbol> &symbols() const { return symtab_; }
    const ElfSection *section(std::string_view name) const;
    // The file bytes of a section; empty for a section without file contents (bss).
    std::span<const std::uint8_t> contents(const ElfSection &section) const;
    // Up to max_count initialised bytes at a virtual address of the mapped image: from there to the
    // end of the section that holds it in the file. Null when no section does.
    std::optional<std::span<const std::uint8_t>> bytes_at(std::uint64_t addr,
                                                          std::uint64_t max_count) const;
    // Flags of the dynamic section's DT_FLAGS_1 entry (0 when absent).
    std::uint64_t dynamic_flags_1() const { return flags_1_; }
    // True when the dynamic linker runs code of the object as it maps it (DT_INIT, init arrays).
    bool runs_code_at_load() const { return runs_init_; }
    // Bytes from the lowest to the highest loadable address: what mapping the file occupies.
    std::uint64_t load_size() const { return load_size_; }

  private:
    ElfFile() = default;
    bool read_all();

    std::vector<std::uint8_t> image_;
    bool is64_ = false;
    bool big_ = false;
    std::uint16_t machine_ = 0;
    std::vector<ElfSection> sections_;
    std::vector<ElfSymbol> dynsyms_;
    std::vector<ElfSymbol> symtab_;
    std::uint64_t flags_1_ = 0;
    bool runs_init_ = false;
    std::uint64_t load_size_ = 0;
};

} // namespace kernel

#endif
