// What a file must be for the loader to take it, and what modinfo reads from it.

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "module_fixture.h"

namespace modules_test
{
namespace
{

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The kernel library itself: a shared object of the right machine, but no module.
std::string kernel_library()
{
    Dl_info info{};
    dladdr(reinterpret_cast<const void *>(&emu::boot), &info);
    return info.dli_fname;
}

std::string text_file()
{
    const std::string path = ::testing::TempDir() + "not_elf.ko";
    std::ofstream(path) << "this is not an ELF file\n";
    return path;
}

struct FileCase {
    const char *what;
    std::string (*path)();
    long result;
    std::vector<std::string> log;
};

void PrintTo(const FileCase &c, std::ostream *os)
{
    *os << c.what;
}

class RefusedFileTest : public ModuleTest, public ::testing::WithParamInterface<FileCase>
{
};

TEST_P(RefusedFileTest, IsNotLoaded)
{
    const FileCase &c = GetParam();
    const std::string path = c.path();
    EXPECT_EQ(emu::run(sh, [&] { return emu::sys_init_module(path.c_str(), ""); }).value, c.result);
    EXPECT_THAT(new_log(), ElementsAreArray(c.log));
    EXPECT_THAT(emu::loaded_modules(), ::testing::IsEmpty());
    EXPECT_FALSE(emu::modinfo(path.c_str()));
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedFileTest,
    ::testing::Values(
        FileCase{"missing", [] { return emu::module_path("no_such_module"); }, -board::enoent, {}},
        FileCase{"not_elf", text_file, -board::enoexec, {}},
        FileCase{"not_a_module", kernel_library, -board::enoexec, {"No module found in object"}}),
    [](const auto &info) { return std::string(info.param.what); });

std::vector<char> file_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string &path, const char *data, std::size_t size)
{
    std::ofstream(path, std::ios::binary).write(data, static_cast<std::streamsize>(size));
}

// Every header, table and string is read through bounds checks: a cut or scrambled file is
// refused, never read past its end (the sanitizers would see it).
TEST(ModuleFileTest, CutFilesAreRefusedWithoutReadingPastTheirEnd)
{
    const std::vector<char> whole = file_bytes(emu::module_path("params"));
    ASSERT_GT(whole.size(), 1000u);
    const std::string path = ::testing::TempDir() + "cut.ko";
    std::size_t refused = 0;
    for (std::size_t size = 0; size < whole.size(); size += 1 + size / 64) {
        write_file(path, whole.data(), size);
        if (!emu::modinfo(path.c_str()))
            ++refused;
    }
    // Section headers sit at the end of the file: no cut copy has them all.
    EXPECT_GT(refused, 0u);
    write_file(path, whole.data(), whole.size());
    EXPECT_TRUE(emu::modinfo(path.c_str()));
}

TEST(ModuleFileTest, ScrambledHeaderFieldsAreRefusedOrRead)
{
    const std::vector<char> whole = file_bytes(emu::module_path("params"));
    const std::string path = ::testing::TempDir() + "scrambled.ko";
    // Every byte of the ELF header, in turn, set to each of a few telling values.
    for (std::size_t at = 0; at < 64; ++at) {
        for (unsigned char value : {0x00, 0x01, 0x7f, 0x80, 0xff}) {
            std::vector<char> copy = whole;
            copy[at] = static_cast<char>(value);
            write_file(path, copy.data(), copy.size());
            const bool read = emu::modinfo(path.c_str()).has_value();
            // The magic, the class and the byte order must be exactly right.
            if (at < 6 && copy[at] != whole[at]) {
                EXPECT_FALSE(read) << "byte " << at << " = " << int{value};
            }
        }
    }
}

// A module file's own layout, to corrupt one field of it: either class, either byte order.
class ElfEdit
{
  public:
    explicit ElfEdit(std::vector<char> bytes) : bytes_(std::move(bytes))
    {
        is64_ = bytes_[4] == 2;
        big_ = bytes_[5] == 2;
    }

    std::uint64_t get(std::size_t at, unsigned width) const
    {
        std::uint64_t v = 0;
        for (unsigned i = 0; i < width; i++)
            v |= std::uint64_t{static_cast<unsigned char>(bytes_[at + i])}
                 << (big_ ? 8 * (width - 1 - i) : 8 * i);
        return v;
    }
    void set(std::size_t at, unsigned width, std::uint64_t v)
    {
        for (unsigned i = 0; i < width; i++)
            bytes_[at + i] = static_cast<char>(v >> (big_ ? 8 * (width - 1 - i) : 8 * i));
    }
    unsigned word() const { return is64_ ? 8 : 4; }
    bool is64() const { return is64_; }

    // Program header i: where its type, offset and file size are.
    std::size_t phdr(unsigned i) const
    {
        return static_cast<std::size_t>(get(is64_ ? 32 : 28, word()) + i * (is64_ ? 56 : 32));
    }
    std::size_t p_offset(unsigned i) const { return phdr(i) + (is64_ ? 8 : 4); }
    std::size_t p_flags(unsigned i) const { return phdr(i) + (is64_ ? 4 : 24); }
    std::size_t p_filesz(unsigned i) const { return phdr(i) + (is64_ ? 32 : 16); }
    unsigned phnum() const { return static_cast<unsigned>(get(is64_ ? 56 : 44, 2)); }
    // The first program header of that type.
    unsigned find_phdr(std::uint32_t type) const
    {
        for (unsigned i = 0; i < phnum(); i++)
            if (get(phdr(i), 4) == type)
                return i;
        return ~0u;
    }
    // The file offset of the dynamic entry of that tag (the dynamic section's file offset is the
    // one its segment maps it from).
    std::size_t dynamic_entry(std::uint64_t tag) const
    {
        const std::size_t at = static_cast<std::size_t>(get(p_offset(find_phdr(2)), word()));
        for (std::size_t e = at;; e += 2 * word()) {
            const std::uint64_t t = get(e, word());
            if (t == tag || t == 0)
                return e;
        }
    }

    const std::vector<char> &bytes() const { return bytes_; }

  private:
    std::vector<char> bytes_;
    bool is64_, big_;
};

struct CorruptCase {
    const char *what;
    void (*corrupt)(ElfEdit &e);
    const char *log; // the kernel's line, a prefix of it
};

void PrintTo(const CorruptCase &c, std::ostream *os)
{
    *os << c.what;
}

class CorruptFileTest : public ModuleTest, public ::testing::WithParamInterface<CorruptCase>
{
};

// The dynamic linker trusts what these fields say and faults or asserts on them: the loader
// refuses each file as the kernel refuses a corrupt one, with "invalid module format".
TEST_P(CorruptFileTest, IsRefusedBeforeItIsMapped)
{
    const CorruptCase &c = GetParam();
    ElfEdit edit(file_bytes(emu::module_path("params")));
    c.corrupt(edit);
    const std::string path = ::testing::TempDir() + "corrupt-" + c.what + ".ko";
    write_file(path, edit.bytes().data(), edit.bytes().size());
    EXPECT_EQ(insmod_path(path), -board::enoexec);
    EXPECT_THAT(new_log(), ElementsAre(::testing::StartsWith(c.log)));
    EXPECT_THAT(emu::loaded_modules(), ::testing::IsEmpty());
}

constexpr std::uint64_t dt_null = 0, dt_strsz = 10, dt_syment = 11, dt_hash = 4,
                        dt_gnu_hash = 0x6ffffef5;

INSTANTIATE_TEST_SUITE_P(
    Files, CorruptFileTest,
    ::testing::Values(
        CorruptCase{"a_segment_past_the_end_of_the_file",
                    [](ElfEdit &e) { e.set(e.p_offset(e.find_phdr(1)), e.word(), 1u << 30); },
                    "Module len "},
        CorruptCase{"a_segment_that_cannot_be_read",
                    [](ElfEdit &e) { e.set(e.p_flags(e.find_phdr(1)), 4, 0); },
                    "params: not a loadable object: a loadable segment that cannot be read"},
        CorruptCase{
            "a_string_table_past_the_end_of_the_file",
            [](ElfEdit &e) { e.set(e.dynamic_entry(dt_strsz) + e.word(), e.word(), 1u << 30); },
            "Module len "},
        CorruptCase{"a_dynamic_section_without_its_end",
                    [](ElfEdit &e) {
                        // Every entry to the end of the segment, its end included.
                        const unsigned dynamic = e.find_phdr(2);
                        const std::size_t begin = e.get(e.p_offset(dynamic), e.word());
                        const std::size_t size = e.get(e.p_filesz(dynamic), e.word());
                        for (std::size_t at = e.dynamic_entry(dt_null); at < begin + size;
                             at += 2 * e.word()) {
                            e.set(at, e.word(), dt_syment);
                            e.set(at + e.word(), e.word(), e.is64() ? 24 : 16);
                        }
                    },
                    "params: not a loadable object: a dynamic section without its end"},
        CorruptCase{"a_hash_table_it_cannot_search",
                    [](ElfEdit &e) {
                        const std::size_t gnu = e.dynamic_entry(dt_gnu_hash);
                        const std::size_t sysv = e.dynamic_entry(dt_hash);
                        if (e.get(gnu, e.word()) == dt_gnu_hash)
                            e.set(static_cast<std::size_t>(e.get(gnu + e.word(), e.word())), 4, 0);
                        if (e.get(sysv, e.word()) == dt_hash)
                            e.set(static_cast<std::size_t>(e.get(sysv + e.word(), e.word())), 4, 0);
                    },
                    "params: not a loadable object: bad "}),
    [](const auto &info) { return std::string(info.param.what); });

// Only a regular file is read, and none larger than the kernel takes: a device could give bytes
// for ever (/dev/zero) or never, and a FIFO without a writer would block its open.
TEST_F(ModuleTest, OnlyARegularFileOfAtMost64MiBIsRead)
{
    EXPECT_EQ(insmod_path("/dev/null"), -board::einval);
    EXPECT_EQ(insmod_path("/dev/zero"), -board::einval);
    const std::string fifo = ::testing::TempDir() + "module.fifo";
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(insmod_path(fifo), -board::einval);
    std::remove(fifo.c_str());

    const std::string big = ::testing::TempDir() + "big.ko";
    std::vector<char> bytes = file_bytes(emu::module_path("params"));
    write_file(big, bytes.data(), bytes.size());
    ASSERT_EQ(truncate(big.c_str(), (64 << 20) + 1), 0); // sparse: costs nothing
    EXPECT_EQ(insmod_path(big), -board::enomem);
    EXPECT_FALSE(emu::modinfo(big.c_str()));
    std::remove(big.c_str());
    EXPECT_THAT(emu::loaded_modules(), ::testing::IsEmpty());
}

// No string at all is a bad user pointer.
TEST_F(ModuleTest, NoPathNameOrCommandLineIsAFault)
{
    const std::string path = emu::module_path("fresh_data");
    EXPECT_EQ(emu::run(sh, [] { return emu::sys_init_module(nullptr, ""); }).value, -board::efault);
    EXPECT_EQ(emu::run(sh, [&] { return emu::sys_init_module(path.c_str(), nullptr); }).value,
              -board::efault);
    EXPECT_EQ(emu::run(sh, [] { return emu::sys_delete_module(nullptr, rmmod_flags); }).value,
              -board::efault);
    EXPECT_THAT(emu::loaded_modules(), ::testing::IsEmpty());
}

// A module built for another machine: modinfo reads it, the loader refuses it quietly.
TEST_F(ModuleTest, AModuleOfAnotherMachineIsReadNotLoaded)
{
    std::vector<char> bytes = file_bytes(emu::module_path("params"));
    const bool big_endian = bytes[5] == 2;
    // e_machine, in the file's byte order: another architecture's number.
    bytes[big_endian ? 19 : 18] ^= 0x40;
    const std::string path = ::testing::TempDir() + "foreign.ko";
    write_file(path, bytes.data(), bytes.size());

    auto info = emu::modinfo(path.c_str());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->tags.front(), (std::pair<std::string, std::string>{"license", "GPL"}));
    EXPECT_EQ(insmod_path(path), -board::enoexec);
    EXPECT_THAT(new_log(), ::testing::IsEmpty());
    EXPECT_THAT(emu::loaded_modules(), ::testing::IsEmpty());
}

TEST(ModinfoTest, ShowsTagsThenParametersWithDescriptionAndType)
{
    const std::string path = emu::module_path("params");
    auto info = emu::modinfo(path.c_str());
    ASSERT_TRUE(info);
    EXPECT_THAT(emu::modinfo_lines(path.c_str(), *info),
                ElementsAre("filename:       " + path, "license:        GPL",
                            "description:    prints its parameters",
                            "parm:           some_number:an int (int)",
                            "parm:           small (short)", "parm:           count (uint)",
                            "parm:           wide (long)", "parm:           flag (bool)",
                            "parm:           text (charp)"));
}

TEST(ModinfoTest, ShowsOnlyTheTagsOfAModuleWithoutParameters)
{
    const std::string path = emu::module_path("fresh_data");
    auto info = emu::modinfo(path.c_str());
    ASSERT_TRUE(info);
    EXPECT_THAT(info->parameters, ::testing::IsEmpty());
    EXPECT_THAT(emu::modinfo_lines(path.c_str(), *info),
                ElementsAre("filename:       " + path, "license:        GPL",
                            "description:    counts its loads in a static variable"));
}

} // namespace
} // namespace modules_test
