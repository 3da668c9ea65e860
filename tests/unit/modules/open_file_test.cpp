// An open file of a module's device keeps the module in use until its last close.

#include <emu/fs.h>
#include "module_fixture.h"

namespace modules_test
{
namespace
{

constexpr unsigned int s_ifchr = 0020000;
constexpr unsigned int major = 200;

struct OpenCase {
    const char *what;
    const char *args;
    unsigned int count; // the use count while the file is open
};

void PrintTo(const OpenCase &c, std::ostream *os)
{
    *os << c.what;
}

class OpenFileTest : public ModuleTest, public ::testing::WithParamInterface<OpenCase>
{
};

TEST_P(OpenFileTest, UnloadIsRefusedUntilTheLastClose)
{
    ASSERT_EQ(insmod("open_ref", GetParam().args), 0);
    const long made =
        emu::run(sh, [] {
            return emu::sys_mknod("/dev/ref", s_ifchr | 0600, emu::make_dev(major, 0));
        }).value;
    ASSERT_EQ(made, 0);
    const long fd = emu::run(sh, [] { return emu::sys_open("/dev/ref", 0); }).value;
    ASSERT_GE(fd, 0);
    const long dup = emu::run(sh, [&] { return emu::sys_dup(static_cast<int>(fd)); }).value;
    ASSERT_GE(dup, 0);
    EXPECT_EQ(lsmod("open_ref")->use_count, GetParam().count);

    EXPECT_EQ(rmmod("open_ref"), -board::ewouldblock);
    EXPECT_EQ(emu::run(sh, [&] { return emu::sys_close(static_cast<int>(fd)); }).value, 0);
    EXPECT_EQ(rmmod("open_ref"), -board::ewouldblock);
    EXPECT_EQ(emu::run(sh, [&] { return emu::sys_close(static_cast<int>(dup)); }).value, 0);
    EXPECT_EQ(lsmod("open_ref")->use_count, 0u);
    EXPECT_EQ(rmmod("open_ref"), 0);
}

INSTANTIATE_TEST_SUITE_P(Modules, OpenFileTest,
                         // With an owner, the device's registration and the file's table each
                         // hold a reference for an open file, as the kernel counts them.
                         ::testing::Values(OpenCase{"table_owner", "major=200 by_owner=1", 2},
                                           OpenCase{"counted_in_open", "major=200 by_owner=0", 1}),
                         [](const auto &info) { return std::string(info.param.what); });

} // namespace
} // namespace modules_test
