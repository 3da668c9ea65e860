/*
 * Arms timers and compares emu::pending_timers() with what should be waiting as ticks go by. One
 * timer belongs to a loaded module, one to the test itself and one to a kernel sleep with a
 * timeout. Time moves only through advance_ticks, so each expiry can be written as an offset from
 * a known tick.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "board_fixture.h"
#include <emu/clock.h>
#include <emu/timers.h>
#include "kernel/syscall.h"
#include "linux/jiffies.h"
#include "linux/sched.h"
#include "linux/timer.h"

// The pending timers as the console lists them: expiry, expiries since the last init_timer, and
// the expiry function by module and name.

namespace
{

using ::testing::ElementsAre;
using ::testing::FieldsAre;

// At file scope because its own expiry function arms it again, and because it stays pending after
// the system call that set it up has returned.
struct kernel::timer_list rearming;

// Arms the timer again two ticks ahead on each run, so it stays pending until del_timer. The list
// shows this function by name, and the expectations below depend on that name.
void rearm_expiry(unsigned long)
{
    kernel::mod_timer(&rearming, kernel::jiffies + 2);
}

class TimerList : public board_test::BoardTest
{
  protected:
    // Runs body in a system call of the process sh. Capturing by reference is enough because run
    // returns only once the call is over.
    template <class F>
    void in_kernel(F body)
    {
        emu::run(sh, [&] {
            return kernel::syscall([&] {
                body();
                return 0L;
            });
        });
    }
};

TEST_F(TimerList, ShowsEachPendingTimerWithItsExpiriesAndFunction)
{
    ASSERT_EQ(insmod("periodic_timer", "period=3"), 0);
    in_kernel([] {
        kernel::setup_timer(&rearming, rearm_expiry, 0);
        kernel::mod_timer(&rearming, kernel::jiffies + 2);
    });
    // Still the tick at which both timers were armed. The list is sorted by expiry, not by arming
    // order.
    const unsigned long start = emu::jiffies();
    EXPECT_THAT(emu::pending_timers(),
                ElementsAre(FieldsAre(start + 2, 0u, "vmlinux", "rearm_expiry"),
                            FieldsAre(start + 3, 0u, "periodic_timer", "periodic_expiry")));
    // The test's timer runs at start + 2, 4 and 6, so 3 times, and is next due at 8. The module's
    // runs at 3 and 6, so twice, and is next due at 9.
    emu::advance_ticks(6);
    EXPECT_THAT(emu::pending_timers(),
                ElementsAre(FieldsAre(start + 8, 3u, "vmlinux", "rearm_expiry"),
                            FieldsAre(start + 9, 2u, "periodic_timer", "periodic_expiry")));
    // A new init_timer starts the count again.
    in_kernel([] {
        // Deleted first, because setting up a timer that is still pending would corrupt the list
        // it is linked in. The current tick is start + 6, hence the new expiry at start + 7.
        kernel::del_timer(&rearming);
        kernel::setup_timer(&rearming, rearm_expiry, 0);
        kernel::mod_timer(&rearming, kernel::jiffies + 1);
    });
    EXPECT_THAT(emu::pending_timers(),
                ElementsAre(FieldsAre(start + 7, 0u, "vmlinux", "rearm_expiry"),
                            FieldsAre(start + 9, 2u, "periodic_timer", "periodic_expiry")));
    in_kernel([] { kernel::del_timer(&rearming); });
    ASSERT_EQ(rmmod("periodic_timer"), 0);
    EXPECT_THAT(emu::pending_timers(), ::testing::IsEmpty());
}

// The kernel's own timers are named too: a sleep with a timeout waits on process_timeout.
TEST_F(TimerList, AKernelTimerIsNamedAsTheKernels)
{
    emu::Pid sleeper = emu::spawn("sleeper");
    emu::Job job = emu::start(sleeper, [] {
        return kernel::syscall([] { return kernel::schedule_timeout_interruptible(50); });
    });
    // Lets the sleeper reach its sleep, which is what arms the timer.
    emu::settle();
    EXPECT_THAT(emu::pending_timers(),
                ElementsAre(FieldsAre(emu::jiffies() + 50, 0u, "vmlinux", "process_timeout")));
    emu::advance_ticks(50);
    // 0 ticks remain, as the whole timeout has passed.
    EXPECT_EQ(job.wait().value, 0);
    EXPECT_THAT(emu::pending_timers(), ::testing::IsEmpty());
}

} // namespace
