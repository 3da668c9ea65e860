// init_module's result decides the load; a module runs its init holding its initial reference.

#include "module_fixture.h"

namespace modules_test
{
namespace
{

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::MatchesRegex;

// Loads a module whose init returns a chosen number, and checks that zero or a positive number
// keeps the module while a negative one fails the load and removes it. Each case gives that
// number, the expected load result and the expected log; a kept module is then unloaded to see its
// cleanup run. A separate test covers an init that returns with interrupts disabled.
struct InitCase {
    const char *what;
    int result;
    long load;
    bool kept;
    std::vector<std::string> log;
};

void PrintTo(const InitCase &c, std::ostream *os)
{
    *os << c.what;
}

class InitTest : public ModuleTest, public ::testing::WithParamInterface<InitCase>
{
};

TEST_P(InitTest, ResultDecidesTheLoad)
{
    const InitCase &c = GetParam();
    EXPECT_EQ(insmod("init_result", "result=" + std::to_string(c.result)), c.load);
    // Takes the lines logged so far, so the check after rmmod sees the cleanup line alone.
    EXPECT_THAT(new_log(), ElementsAreArray(c.log));
    auto m = lsmod("init_result");
    ASSERT_EQ(m.has_value(), c.kept);
    if (!c.kept)
        return;
    // The reference held during init, logged as 1, has been dropped; otherwise the unload below
    // would be refused.
    EXPECT_EQ(m->use_count, 0u);
    EXPECT_EQ(m->state, "Live");
    EXPECT_EQ(rmmod("init_result"), 0);
    EXPECT_THAT(new_log(), ElementsAreArray({"init_result: cleanup"}));
}

// A result of 3 still makes the load return 0, with two warning lines, while -5 comes back
// unchanged as -board::eio.
INSTANTIATE_TEST_SUITE_P(
    Modules, InitTest,
    ::testing::Values(
        InitCase{"zero_keeps_it", 0, 0, true, {"init_result: refcount in init 1"}},
        InitCase{"an_error_is_returned_and_cleanup_never_runs",
                 -5,
                 -board::eio,
                 false,
                 {"init_result: refcount in init 1"}},
        InitCase{"a_positive_result_is_warned_about_and_kept",
                 3,
                 0,
                 true,
                 {"init_result: refcount in init 1",
                  "sys_init_module: 'init_result'->init suspiciously returned 3, it should follow "
                  "0/-E convention",
                  "sys_init_module: loading module anyway..."}}),
    [](const auto &info) { return std::string(info.param.what); });

TEST_F(ModuleTest, InterruptsLeftDisabledByInitAreReportedAndEnabled)
{
    ASSERT_EQ(insmod("irqs_left_off"), 0);
    // The function's size depends on the build, so any hex number matches. The space at the end
    // belongs to the message.
    EXPECT_THAT(new_log(), ElementsAre(MatchesRegex(
                               "initcall init_module\\+0x0/0x[0-9a-f]+ \\[irqs_left_off\\] "
                               "returned with disabled interrupts ")));
    // Enabled again: the next init's GFP_KERNEL allocation is no BUG (the fixture checks).
    EXPECT_EQ(insmod("leaky"), 0);
    EXPECT_EQ(rmmod("leaky"), 0);
}

} // namespace
} // namespace modules_test
