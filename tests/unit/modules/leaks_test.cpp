// What a module has not given back when it is gone (allocations, device registrations, proc
// entries) is reported as a kernel BUG naming the module.

#include "module_fixture.h"

#include <emu/fs.h>
#include <emu/clock.h>

namespace modules_test
{
namespace
{

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Matcher;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAreArray;

const Matcher<std::string> block = "BUG: leaky: 1 kmalloc block not freed at unload";
const Matcher<std::string> chrdev =
    "BUG: leaky: character device 254 (leaky) still registered at unload";
const Matcher<std::string> proc = "BUG: leaky: proc entry /proc/leaky not removed at unload";
// Named by the code it would run: "... (function leaky.ko+0x1a4)".
const Matcher<std::string> timer = AllOf(
    StartsWith("BUG: leaky: timer still pending at unload (function leaky.ko+0x"), HasSubstr(")"));

struct LeakCase {
    const char *what;
    std::string args;
    std::vector<Matcher<std::string>> reports;
};

void PrintTo(const LeakCase &c, std::ostream *os)
{
    *os << c.what;
}

class LeakTest : public ModuleTest, public ::testing::WithParamInterface<LeakCase>
{
};

TEST_P(LeakTest, ReportsWhatIsLeft)
{
    const LeakCase &c = GetParam();
    const bool fails = c.args.find("fail_init=1") != std::string::npos;
    const long loaded = insmod("leaky", c.args);
    if (fails) {
        EXPECT_EQ(loaded, -board::eio);
    } else {
        ASSERT_EQ(loaded, 0);
        EXPECT_EQ(rmmod("leaky"), 0);
    }
    EXPECT_THAT(emu::take_bug_reports(), UnorderedElementsAreArray(c.reports));
    // What was left is gone with the module: a new load gets the same major and entry again.
    ASSERT_EQ(insmod("leaky"), 0);
    EXPECT_EQ(rmmod("leaky"), 0);
    EXPECT_THAT(emu::take_bug_reports(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Modules, LeakTest,
    ::testing::Values(
        LeakCase{"nothing", "", {}}, LeakCase{"a_block", "leak_block=1", {block}},
        LeakCase{"a_device", "leak_chrdev=1", {chrdev}},
        LeakCase{"a_proc_entry", "leak_proc=1", {proc}},
        LeakCase{"all_of_them", "leak_block=1 leak_chrdev=1 leak_proc=1", {block, chrdev, proc}},
        LeakCase{"a_timer_in_its_data", "leak_timer=1", {timer}},
        LeakCase{"a_timer_in_a_block_it_leaks", "leak_timer=2 leak_block=1", {timer, block}},
        LeakCase{"a_failed_init_that_gives_nothing_back",
                 "fail_init=1",
                 {block, chrdev, proc, timer, timer}}),
    [](const auto &info) { return std::string(info.param.what); });

// The timer left armed goes with the module: the tick that would have run it finds nothing, also
// when the module was loaded again at the same place meanwhile.
TEST_F(ModuleTest, ATimerLeftArmedIsDroppedAtUnload)
{
    ASSERT_EQ(insmod("leaky", "leak_timer=1"), 0);
    EXPECT_EQ(rmmod("leaky"), 0);
    EXPECT_THAT(emu::take_bug_reports(), ElementsAre(timer));
    ASSERT_EQ(insmod("leaky"), 0);
    emu::advance_ticks(20);
    EXPECT_EQ(rmmod("leaky"), 0);
    EXPECT_THAT(emu::take_bug_reports(), IsEmpty());
}

// A file open on a table without an owner does not keep the module; once the table is gone the
// file's calls fail as a bad inode's do, and its close runs no code of the module.
TEST_F(ModuleTest, AFileLeftOnTheTablesOfAnUnloadedModule)
{
    ASSERT_EQ(insmod("leaky"), 0);
    const long fd = emu::run(sh, [] {
                        long err = emu::sys_mknod("/dev/leaky", 0020600, emu::make_dev(254, 0));
                        return err ? err : emu::sys_open("/dev/leaky", 0);
                    }).value;
    ASSERT_GE(fd, 0);
    EXPECT_EQ(rmmod("leaky"), 0);
    EXPECT_THAT(
        emu::take_bug_reports(),
        ElementsAre("BUG: leaky: open file /dev/leaky still uses its operations at unload"));
    const int f = static_cast<int>(fd);
    EXPECT_EQ(emu::run(sh, [f] { return emu::sys_read(f, 0x1000, 1); }).value, -board::eio);
    EXPECT_EQ(emu::run(sh, [f] { return emu::sys_ioctl(f, 0x20007001, 0); }).value, -board::eio);
    EXPECT_EQ(emu::run(sh, [f] { return emu::sys_close(f); }).value, 0);
    // A new load is not charged with the old file.
    ASSERT_EQ(insmod("leaky"), 0);
    EXPECT_EQ(rmmod("leaky"), 0);
    EXPECT_THAT(emu::take_bug_reports(), IsEmpty());
}

} // namespace
} // namespace modules_test
