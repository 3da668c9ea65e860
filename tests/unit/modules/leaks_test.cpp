// What a module has not given back when it is gone (allocations, device registrations, proc
// entries) is reported as a kernel BUG naming the module.

#include "module_fixture.h"

namespace modules_test
{
namespace
{

using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

const std::string block = "BUG: leaky: 1 kmalloc block not freed at unload";
const std::string chrdev = "BUG: leaky: character device 254 (leaky) still registered at unload";
const std::string proc = "BUG: leaky: proc entry /proc/leaky not removed at unload";

struct LeakCase {
    const char *what;
    std::string args;
    std::vector<std::string> reports;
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
        LeakCase{"a_failed_init_that_gives_nothing_back", "fail_init=1", {block, chrdev, proc}}),
    [](const auto &info) { return std::string(info.param.what); });

} // namespace
} // namespace modules_test
