// What a file must be for the loader to take it, and what modinfo reads from it.

#include <dlfcn.h>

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
