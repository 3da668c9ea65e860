// A module whose init is still running can be bound to once the init is done: the load of its
// user waits for that, thirty seconds at most. Meanwhile the module is shown loading, cannot be
// unloaded, and its name is taken.

#include <emu/clock.h>
#include "module_fixture.h"

namespace modules_test
{
namespace
{

using ::testing::ElementsAre;

class InitWaitTest : public ModuleTest
{
  protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        loader = emu::spawn("loader");
        user = emu::spawn("user");
    }
    emu::Pid loader = 0, user = 0;
};

TEST_F(InitWaitTest, AModuleInItsInitIsLoadingAndBusy)
{
    emu::Job slow = start_insmod(loader, "slow_init", "sleep_s=1");
    emu::settle();
    ASSERT_FALSE(slow.finished());
    auto m = lsmod("slow_init");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->state, "Loading");
    EXPECT_EQ(m->use_count, 1u);
    EXPECT_EQ(rmmod("slow_init"), -board::ebusy);
    EXPECT_EQ(insmod("slow_init"), -board::eexist);

    emu::advance_ms(1000);
    EXPECT_EQ(slow.wait().value, 0);
    m = lsmod("slow_init");
    EXPECT_EQ(m->state, "Live");
    EXPECT_EQ(m->use_count, 0u);
}

TEST_F(InitWaitTest, AUserBindsOnceTheInitIsDone)
{
    emu::Job slow = start_insmod(loader, "slow_init", "sleep_s=1");
    emu::settle();
    emu::Job dependent = start_insmod(user, "slow_user");
    emu::settle();
    ASSERT_FALSE(dependent.finished());

    emu::advance_ms(1000);
    EXPECT_EQ(slow.wait().value, 0);
    EXPECT_EQ(dependent.wait().value, 0);
    EXPECT_THAT(new_log(), ElementsAre("slow_init: init done", "slow_user: 5"));
    EXPECT_THAT(lsmod("slow_init")->users, ElementsAre("slow_user"));
}

TEST_F(InitWaitTest, AUserGivesUpAfterThirtySeconds)
{
    emu::Job slow = start_insmod(loader, "slow_init", "sleep_s=40");
    emu::settle();
    emu::Job dependent = start_insmod(user, "slow_user");
    emu::settle();

    emu::advance_ms(29990);
    EXPECT_FALSE(dependent.finished());
    emu::advance_ms(10);
    EXPECT_EQ(dependent.wait().value, -board::enoent);
    EXPECT_THAT(new_log(), ElementsAre("slow_user: gave up waiting for init of module slow_init.",
                                       "slow_user: Unknown symbol slow_init_value"));
    EXPECT_FALSE(lsmod("slow_user"));

    emu::advance_ms(10000);
    EXPECT_EQ(slow.wait().value, 0);
    EXPECT_EQ(lsmod("slow_init")->use_count, 0u);
}

// The user's load waits holding the loader's lock: a load behind it waits for the lock. A signal
// ends either wait: the lock's with -EINTR, the wait for the init as a failed binding.
TEST_F(InitWaitTest, ASignalEndsTheWaits)
{
    const int sigusr1 = emu::signal_number("SIGUSR1");
    const emu::Pid third = emu::spawn("third");
    for (emu::Pid pid : {user, third})
        ASSERT_EQ(emu::set_signal_action(pid, sigusr1, emu::Disposition::handler), 0);
    emu::Job slow = start_insmod(loader, "slow_init", "sleep_s=5");
    emu::settle();
    emu::Job dependent = start_insmod(user, "slow_user");
    emu::settle();
    emu::Job behind = start_insmod(third, "fresh_data");
    emu::settle();
    ASSERT_FALSE(behind.finished());
    new_log();

    ASSERT_EQ(emu::kill(third, sigusr1), 0);
    EXPECT_EQ(behind.wait().value, -board::eintr);
    ASSERT_FALSE(dependent.finished());

    ASSERT_EQ(emu::kill(user, sigusr1), 0);
    EXPECT_EQ(dependent.wait().value, -board::enoent);
    EXPECT_THAT(new_log(), ElementsAre("slow_user: gave up waiting for init of module slow_init.",
                                       "slow_user: Unknown symbol slow_init_value"));

    emu::advance_ms(5000);
    EXPECT_EQ(slow.wait().value, 0);
    EXPECT_EQ(insmod("fresh_data"), 0);
}

} // namespace
} // namespace modules_test
