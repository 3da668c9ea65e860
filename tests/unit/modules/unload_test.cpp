// Unload: refused while the module is in use, loading, or has no cleanup; otherwise cleanup runs.
// rmmod asks not to wait (O_NONBLOCK); without it the call sleeps until the last reference goes.

#include <emu/clock.h>
#include "module_fixture.h"

namespace modules_test
{
namespace
{

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

struct RefusalCase {
    const char *what;
    const char *module;
    long result;
};

void PrintTo(const RefusalCase &c, std::ostream *os)
{
    *os << c.what;
}

class UnloadRefusalTest : public ModuleTest, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(UnloadRefusalTest, KeepsTheModule)
{
    const RefusalCase &c = GetParam();
    ASSERT_EQ(insmod(c.module), 0);
    new_log();
    EXPECT_EQ(rmmod(c.module), c.result);
    EXPECT_THAT(new_log(), IsEmpty());
    EXPECT_TRUE(lsmod(c.module));
}

INSTANTIATE_TEST_SUITE_P(Modules, UnloadRefusalTest,
                         ::testing::Values(
                             // timed_ref holds a reference on itself for a second after load.
                             RefusalCase{"in_use", "timed_ref", -board::ewouldblock},
                             RefusalCase{"no_cleanup", "permanent", -board::ebusy}),
                         [](const auto &info) { return std::string(info.param.what); });

TEST_F(ModuleTest, UnloadOfAModuleNotLoadedIsRefused)
{
    EXPECT_EQ(rmmod("fresh_data"), -board::enoent);
    ASSERT_EQ(insmod("fresh_data"), 0);
    EXPECT_EQ(rmmod("fresh_dat"), -board::enoent);
    EXPECT_EQ(rmmod(""), -board::enoent);
    EXPECT_EQ(rmmod("fresh_data"), 0);
}

TEST_F(ModuleTest, APermanentModuleIsShownSo)
{
    ASSERT_EQ(insmod("permanent"), 0);
    EXPECT_TRUE(lsmod("permanent")->permanent);
    EXPECT_THAT(emu::proc_modules(), HasSubstr("permanent "));
    EXPECT_THAT(emu::proc_modules(), HasSubstr(" 0 [permanent], Live 0x"));
}

TEST_F(ModuleTest, UnloadSucceedsOnceTheLastReferenceIsDropped)
{
    ASSERT_EQ(insmod("timed_ref"), 0);
    EXPECT_EQ(lsmod("timed_ref")->use_count, 1u);
    emu::advance_ms(990);
    EXPECT_EQ(rmmod("timed_ref"), -board::ewouldblock);
    emu::advance_ms(10);
    EXPECT_EQ(lsmod("timed_ref")->use_count, 0u);
    new_log();
    EXPECT_EQ(rmmod("timed_ref"), 0);
    EXPECT_THAT(new_log(), ElementsAre("timed_ref: cleanup"));
}

TEST_F(ModuleTest, UnloadWithoutNonblockWaitsForTheLastReference)
{
    ASSERT_EQ(insmod("timed_ref"), 0);
    new_log();
    emu::Job rm = emu::start(sh, [] { return emu::sys_delete_module("timed_ref", 0); });
    emu::settle();
    ASSERT_FALSE(rm.finished());
    auto m = lsmod("timed_ref");
    EXPECT_EQ(m->state, "Unloading");
    EXPECT_EQ(m->use_count, 1u);
    // Meanwhile the module is going: another unload is refused, and so is a new load of it.
    const emu::Pid other = emu::spawn("other");
    EXPECT_EQ(emu::run(other, [] { return emu::sys_delete_module("timed_ref", 0); }).value,
              -board::ebusy);
    EXPECT_EQ(insmod_in(other, "timed_ref"), -board::eexist);

    emu::advance_ms(1000);
    EXPECT_EQ(rm.wait().value, 0);
    EXPECT_THAT(new_log(), ElementsAre("timed_ref: reference dropped", "timed_ref: cleanup"));
    EXPECT_FALSE(lsmod("timed_ref"));
}

} // namespace
} // namespace modules_test
