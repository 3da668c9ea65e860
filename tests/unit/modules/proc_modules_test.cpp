// /proc/modules, as lsmod reads it: the latest module first, its users each followed by a comma.

#include <emu/fs.h>
#include <emu/memory.h>
#include "module_fixture.h"

namespace modules_test
{
namespace
{

using ::testing::MatchesRegex;

// Opens, reads and closes the file as process pid, then copies the text out of that process. The
// buffer has to be a page mapped there, since the read call takes a user address and not a pointer
// of the test. One read of at most 4096 bytes is made, so a longer listing would come back cut.
std::string read_proc_modules(emu::Pid pid)
{
    const long buf = emu::map(pid, 0, emu::page_size, emu::prot_write);
    EXPECT_GT(buf, 0);
    const long n = emu::run(pid, [&] {
                       const long fd = emu::sys_open("/proc/modules", 0);
                       if (fd < 0)
                           return fd;
                       const long got = emu::sys_read(static_cast<int>(fd),
                                                      static_cast<emu::UserAddr>(buf), 4096);
                       emu::sys_close(static_cast<int>(fd));
                       return got;
                   }).value;
    EXPECT_GE(n, 0);
    // A failed open or read leaves n negative; as a size_t that would ask for a huge string, so
    // the text is empty instead.
    std::string text(static_cast<std::size_t>(n < 0 ? 0 : n), '\0');
    emu::peek(pid, static_cast<emu::UserAddr>(buf), text.data(), text.size());
    return text;
}

TEST_F(ModuleTest, ProcModulesListsNameSizeCountUsersStateAddress)
{
    ASSERT_EQ(insmod("exporter"), 0);
    ASSERT_EQ(insmod("importer"), 0);
    ASSERT_EQ(insmod("proprietary_user"), 0);
    // With 8-byte pointers the pattern becomes 0x[0-9a-f]{16}.
    std::string address = "0x[0-9a-f]{";
    address += std::to_string(2 * sizeof(void *));
    address += '}';
    EXPECT_THAT(read_proc_modules(sh),
                MatchesRegex("proprietary_user [0-9]+ 0 - Live " + address +
                             " \\(P\\)\n"
                             "importer [0-9]+ 0 - Live " +
                             address +
                             "\n"
                             "exporter [0-9]+ 2 proprietary_user,importer, Live " +
                             address + "\n"));
    // The file and the emulator's own listing must agree byte for byte.
    EXPECT_EQ(read_proc_modules(sh), emu::proc_modules());
}

TEST_F(ModuleTest, ProcModulesIsEmptyWithoutModules)
{
    EXPECT_EQ(read_proc_modules(sh), "");
}

} // namespace
} // namespace modules_test
