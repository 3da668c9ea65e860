/*
 * Arms kernel timers from system calls, moves the virtual clock and checks which timers ran, at
 * which tick and in what order. The expiry functions append to one shared list, which each test
 * using it clears before arming anything. Tables count ticks from boot, and INITIAL_JIFFIES is
 * added before comparing. Further tests cover the conversion of milliseconds, comparisons across
 * the wrap of jiffies, and the wall clock against the monotonic one.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <emu/clock.h>
#include "kernel_test.h"
#include "linux/jiffies.h"
#include "linux/time.h"
#include "linux/timer.h"

// Timers and the virtual clocks.

namespace
{

using namespace kernel;

struct Expiry {
    unsigned long timer;
    unsigned long at; // jiffies when it ran
};
std::vector<Expiry> expiries;
// Of static lifetime, since timers run long after the call that armed them. A row of TimerOrder
// can have at most four offsets.
struct timer_list timers[4];
// How often rearm may still arm its timer again, and how many ticks ahead. Both are set before the
// timer is armed.
int rearm_left;
unsigned long rearm_step;

void record(unsigned long data)
{
    expiries.push_back(Expiry{data, jiffies});
}

// data serves as the index into timers as well as the recorded number. With rearm_left at 2 the
// timer is armed twice more and so runs three times.
void rearm(unsigned long data)
{
    record(data);
    if (rearm_left-- > 0)
        mod_timer(&timers[data], jiffies + rearm_step);
}

// Lets EXPECT_EQ compare whole vectors of Expiry.
bool operator==(const Expiry &a, const Expiry &b)
{
    return a.timer == b.timer && a.at == b.at;
}

// Prints the tick relative to boot, so a failure reads like the tables.
void PrintTo(const Expiry &e, std::ostream *os)
{
    *os << "timer " << e.timer << " at +" << (e.at - INITIAL_JIFFIES);
}

struct OrderCase {
    const char *name;
    std::vector<long> offsets;    // expiry of timer i, relative to jiffies when armed
    std::vector<Expiry> expected; // timer, ticks after boot
};

void PrintTo(const OrderCase &c, std::ostream *os)
{
    *os << c.name;
}

class TimerOrder : public KernelTest, public testing::WithParamInterface<OrderCase>
{
};

TEST_P(TimerOrder, ExpiriesRunByTickThenInArmingOrder)
{
    const OrderCase &c = GetParam();
    emu::Pid p = emu::spawn("p");
    std::vector<long> offsets = c.offsets;
    syscall_in(p, [offsets] {
        expiries.clear();
        for (std::size_t i = 0; i < offsets.size(); i++) {
            setup_timer(&timers[i], record, i);
            // A negative offset wraps in unsigned arithmetic: -5 gives the tick five before the
            // current one, even though the cast value is huge.
            timers[i].expires = jiffies + static_cast<unsigned long>(offsets[i]);
            add_timer(&timers[i]);
        }
        return 0L;
    });
    // A timer due in 6 ticks is still waiting at this point, so later_than_advanced expects only
    // timer 1.
    emu::advance_ticks(5);
    std::vector<Expiry> expected;
    for (const Expiry &e : c.expected)
        expected.push_back(Expiry{e.timer, INITIAL_JIFFIES + e.at});
    EXPECT_EQ(expiries, expected);
}

// In same_tick_in_arming_order timers 1 and 3 share tick 1, and 0 and 2 share tick 2. Within a
// tick the one armed first runs first.
INSTANTIATE_TEST_SUITE_P(
    Table, TimerOrder,
    testing::Values(
        OrderCase{"by_expiry", {3, 1, 2}, {{1, 1}, {2, 2}, {0, 3}}},
        OrderCase{"same_tick_in_arming_order", {2, 1, 2, 1}, {{1, 1}, {3, 1}, {0, 2}, {2, 2}}},
        // An expiry that has come already runs at the next tick.
        OrderCase{"past_and_now_at_next_tick", {-5, 0, 1}, {{0, 1}, {1, 1}, {2, 1}}},
        OrderCase{"later_than_advanced", {6, 5}, {{1, 5}}}),
    [](const testing::TestParamInfo<OrderCase> &info) { return std::string(info.param.name); });

using Timers = KernelTest;

TEST_F(Timers, ATimerReArmedByItsExpiryRunsAgainNoSoonerThanTheNextTick)
{
    struct Case {
        unsigned long step;
        int rearms;
        std::vector<unsigned long> at; // ticks after boot
    };
    // Step 2 with two re-arms runs at 1, 3 and 5. Step 0 asks for the tick already being handled,
    // yet each run comes one tick later, at 1, 2, 3 and 4, instead of looping within one tick.
    const Case cases[] = {{2, 2, {1, 3, 5}}, {0, 3, {1, 2, 3, 4}}, {1, 0, {1}}};
    for (const Case &c : cases) {
        // Booting again brings jiffies back to INITIAL_JIFFIES, which the expected ticks are based
        // on.
        emu::boot();
        emu::Pid p = emu::spawn("p");
        unsigned long step = c.step;
        int rearms = c.rearms;
        syscall_in(p, [step, rearms] {
            expiries.clear();
            rearm_step = step;
            rearm_left = rearms;
            setup_timer(&timers[0], rearm, 0);
            mod_timer(&timers[0], jiffies + 1);
            return 0L;
        });
        // Goes past the last expected run, at tick 5, so a surplus one would show up.
        emu::advance_ticks(8);
        std::vector<Expiry> expected;
        for (unsigned long at : c.at)
            expected.push_back(Expiry{0, INITIAL_JIFFIES + at});
        EXPECT_EQ(expiries, expected) << "step " << c.step;
        EXPECT_EQ(syscall_in(p, [] { return static_cast<long>(timer_pending(&timers[0])); }).value,
                  0);
    }
}

TEST_F(Timers, DeleteAndModifyReportWhetherTheTimerWasPending)
{
    emu::Pid p = emu::spawn("p");
    emu::Outcome o = syscall_in(p, [] {
        expiries.clear();
        setup_timer(&timers[0], record, 0);
        long idle_del = del_timer(&timers[0]);
        long idle_mod = mod_timer(&timers[0], jiffies + 2);
        long pending = timer_pending(&timers[0]);
        long pending_mod = mod_timer(&timers[0], jiffies + 4);
        long pending_del = del_timer_sync(&timers[0]);
        long after = timer_pending(&timers[0]);
        // One decimal digit for each answer, in the order taken: 0, 0, 1, 1, 1, 0. Deleting or
        // modifying an idle timer reports 0, a pending one 1.
        return idle_del * 100000 + idle_mod * 10000 + pending * 1000 + pending_mod * 100 +
               pending_del * 10 + after;
    });
    EXPECT_EQ(o.value, 1110);
    // Passes both the first expiry at 2 and the modified one at 4, so neither may have survived
    // the deletion.
    emu::advance_ticks(5);
    EXPECT_TRUE(expiries.empty());
}

// Timer 0 is modified after timer 1 was armed, but to the expiry it already has. If it were taken
// out and added again, it would run behind timer 1.
TEST_F(Timers, ModTimerToTheSameExpiryKeepsItsPlace)
{
    emu::Pid p = emu::spawn("p");
    syscall_in(p, [] {
        expiries.clear();
        setup_timer(&timers[0], record, 0);
        setup_timer(&timers[1], record, 1);
        mod_timer(&timers[0], jiffies + 1);
        mod_timer(&timers[1], jiffies + 1);
        return static_cast<long>(mod_timer(&timers[0], jiffies + 1));
    });
    emu::advance_ticks(1);
    ASSERT_EQ(expiries.size(), 2u);
    EXPECT_EQ(expiries[0].timer, 0u);
}

// Milliseconds short of a tick are kept: 15 gives one tick with 5 left over, 4 more make 19 and no
// tick, and the last one reaches 20. One further tick puts monotonic time at 30 ms.
TEST_F(Timers, AdvanceByMillisecondsTicksAtTenMillisecondBoundaries)
{
    emu::advance_ms(15);
    EXPECT_EQ(emu::jiffies(), INITIAL_JIFFIES + 1);
    emu::advance_ms(4);
    EXPECT_EQ(emu::jiffies(), INITIAL_JIFFIES + 1);
    emu::advance_ms(1);
    EXPECT_EQ(emu::jiffies(), INITIAL_JIFFIES + 2);
    emu::advance_ticks(1);
    EXPECT_EQ(emu::jiffies(), INITIAL_JIFFIES + 3);
    EXPECT_EQ(emu::monotonic().sec, 0);
    EXPECT_EQ(emu::monotonic().nsec, 30'000'000);
}

using Clocks = KernelTest;

TEST_F(Clocks, JiffiesStartFiveMinutesBeforeTheWrap)
{
    // This is 2^32 - 30000, and 30000 ticks of 10 ms are the 300 seconds advanced below.
    EXPECT_EQ(emu::jiffies(), static_cast<unsigned long>(0xffff8ad0u));
    emu::advance_ms(300'000);
    // Exactly 2^32: 0 on the 32-bit board, where wrap bugs show; on a 64-bit host it goes on.
    EXPECT_EQ(emu::jiffies(), static_cast<unsigned long>(0x100000000ULL));
    if (sizeof(unsigned long) == 4) {
        EXPECT_EQ(emu::jiffies(), 0u);
    }
}

// Holds while the two values are less than half the range apart. For 0 and top the difference is
// one tick, so 0 counts as later, where a plain > would say the opposite.
TEST(JiffiesCompare, IsWrapSafe)
{
    struct Case {
        unsigned long a, b;
        bool after, before, after_eq, before_eq;
    };
    const unsigned long top = ~0UL;
    const Case cases[] = {
        {5, 3, true, false, true, false},
        {3, 5, false, true, false, true},
        {7, 7, false, false, true, true},
        {2, top - 2, true, false, true, false}, // a is 5 ticks past b, across the wrap
        {top - 2, 2, false, true, false, true},
        {0, top, true, false, true, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(time_after(c.a, c.b), c.after) << c.a << " " << c.b;
        EXPECT_EQ(time_before(c.a, c.b), c.before) << c.a << " " << c.b;
        EXPECT_EQ(time_after_eq(c.a, c.b), c.after_eq) << c.a << " " << c.b;
        EXPECT_EQ(time_before_eq(c.a, c.b), c.before_eq) << c.a << " " << c.b;
    }
}

TEST(JiffiesConvert, MillisecondsRoundUp)
{
    struct Case {
        unsigned int ms;
        unsigned long jiffies;
    };
    // Any started tick counts in full, so 11 ms gives 2, while 0 stays 0. From 0x80000000 on,
    // values that would be negative as an int, the result is capped at MAX_JIFFY_OFFSET.
    const Case cases[] = {{0, 0},
                          {1, 1},
                          {10, 1},
                          {11, 2},
                          {1000, 100},
                          {1001, 101},
                          {0x7fffffffu, 214748365},
                          {0x80000000u, static_cast<unsigned long>(MAX_JIFFY_OFFSET)},
                          {~0u, static_cast<unsigned long>(MAX_JIFFY_OFFSET)}};
    for (const Case &c : cases)
        EXPECT_EQ(msecs_to_jiffies(c.ms), c.jiffies) << c.ms;
    EXPECT_EQ(jiffies_to_msecs(0), 0u);
    EXPECT_EQ(jiffies_to_msecs(3), 30u);
}

TEST_F(Clocks, WallClockSetBackwardsLeavesMonotonicTimeAlone)
{
    emu::Pid p = emu::spawn("date");
    auto read = [p] {
        struct Times {
            long wall_sec, wall_usec, mono_sec, mono_nsec;
        };
        // Static so that the system call can fill it without a capture. read returns a copy, so
        // boot, later and back do not change each other.
        static Times t;
        syscall_in(p, [] {
            kernel::timeval tv;
            kernel::timespec ts;
            do_gettimeofday(&tv);
            ktime_get_ts(&ts);
            t = Times{tv.tv_sec, tv.tv_usec, ts.tv_sec, ts.tv_nsec};
            return 0L;
        });
        return t;
    };
    auto boot = read();
    EXPECT_EQ(boot.wall_sec, 0);
    EXPECT_EQ(boot.mono_sec, 0);

    emu::set_wall_clock(1'000'000, 250'000);
    // 1,000,000.25 s plus 1.5 s gives 1,000,001.75 s.
    emu::advance_ms(1500);
    auto later = read();
    EXPECT_EQ(later.wall_sec, 1'000'001);
    EXPECT_EQ(later.wall_usec, 750'000);

    // Only the wall clock jumps back. Monotonic time stays at the 1.5 s advanced so far, which is
    // 150 ticks.
    emu::set_wall_clock(500, 0);
    auto back = read();
    EXPECT_EQ(back.wall_sec, 500);
    EXPECT_EQ(back.wall_usec, 0);
    EXPECT_EQ(back.mono_sec, 1);
    EXPECT_EQ(back.mono_nsec, 500'000'000);
    EXPECT_EQ(emu::jiffies(), INITIAL_JIFFIES + 150);

    // The fraction stays positive and is added to the seconds, so this is 1.5 s before the epoch.
    emu::set_wall_clock(-2, 500'000); // before the epoch
    EXPECT_EQ(emu::wall_clock().sec, -2);
    EXPECT_EQ(emu::wall_clock().nsec, 500'000'000);
}

} // namespace
