// TRACE's line: the level test, the "<2>" prefix, the elapsed-time stamp, the 512-byte bound, the
// line handed to the log as data, and the interrupt state around it.

#include "trace_fixture.h"

#include <gmock/gmock.h>

#include "linux/irqflags.h"

namespace trace_test
{
namespace
{

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// level is the mask passed with the line, enabled the global mask it is tested against.
struct LevelCase {
    const char *name;
    unsigned int enabled;
    unsigned int level;
    bool prints;
};

// A line prints when (enabled & level) == level. For 0x201 an enabled mask of 0x001 lacks 0x200
// and one of 0x200 lacks 0x001, so both stay silent, while 0x3ff has the two bits and prints.
// Level 0 asks for no bit and so passes even with nothing enabled.
const LevelCase level_cases[] = {
    {"nothing_enabled", 0x0, CRIT, false},
    {"level_0_with_nothing_enabled", 0x0, 0x0, true},
    {"level_0_with_bits_enabled", 0x5, 0x0, true},
    {"one_bit_enabled", 0x7, CRIT, true},
    {"one_bit_disabled", 0x807, INFO, false},
    {"two_bits_only_low_enabled", 0x001, 0x201, false},
    {"two_bits_only_high_enabled", 0x200, 0x201, false},
    {"two_bits_both_enabled", 0x201, 0x201, true},
    {"two_bits_among_more", 0x3ff, 0x201, true},
    {"unnamed_bit", 0x8, 0x8, true},
    {"top_bit", 0x80000000, 0x80000000, true},
};

class TraceLevel : public TraceTest, public ::testing::WithParamInterface<LevelCase>
{
};

TEST_P(TraceLevel, PrintsOnlyWhenEveryBitIsEnabled)
{
    const LevelCase &c = GetParam();
    debug_level = c.enabled;
    in_kernel([&] { trace_print(c.level, "line %d\n", 1); });
    if (c.prints) {
        EXPECT_THAT(lines(), ElementsAre("line 1"));
    } else {
        EXPECT_THAT(lines(), IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TraceLevel, ::testing::ValuesIn(level_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TraceTest, LineIsTheTextBehindTheCriticalLogLevel)
{
    debug_level = CRIT;
    in_kernel([&] { trace_print(CRIT, "tolm Fail to register chardev %d\n", -16); });
    std::vector<emu::LogLine> got = log();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].level, 2);
    EXPECT_EQ(got[0].text, "tolm Fail to register chardev -16");
    // The log takes the prefix off and turns it into the line's level, but the buffer still holds
    // the whole text with prefix and newline.
    EXPECT_STREQ(szTraceBuff, "<2>tolm Fail to register chardev -16\n");
}

// The finished text must not be used as a format again: the %d, %s and %n that came in with the
// argument would then fetch arguments that were never passed.
TEST_F(TraceTest, PercentSignsInArgumentsArePrintedUnchanged)
{
    debug_level = CRIT;
    in_kernel([&] { trace_print(CRIT, "if <%s> %d%%\n", "eth%d%s%n", 5); });
    EXPECT_THAT(lines(), ElementsAre("if <eth%d%s%n> 5%"));
}

TEST_F(TraceTest, TextWithoutNewlineRunsOnIntoTheNextOutput)
{
    debug_level = CRIT;
    in_kernel([&] { trace_print(CRIT, "%s() failed.", "tolm_read_0"); });
    // lines() returns completed lines only, so the text has to be looked for in the log's open
    // line.
    EXPECT_THAT(lines(), IsEmpty());
    EXPECT_EQ(emu::log_open_line(), "tolm_read_0() failed.");
}

// prefix is the stamp text expected in front of the long text; it takes its share of the same
// buffer.
struct CutCase {
    const char *name;
    unsigned int enabled;
    const char *prefix;
};

const CutCase cut_cases[] = {
    {"without_stamp", CRIT, ""},
    {"with_stamp", CRIT | TTIMESTAMP, "000:000 "},
};

class TraceCut : public TraceTest, public ::testing::WithParamInterface<CutCase>
{
};

TEST_P(TraceCut, LongTextIsCutToTheBufferAndLosesItsNewline)
{
    const CutCase &c = GetParam();
    debug_level = c.enabled;
    // 600 characters are more than the buffer holds with or without a stamp, so both cases reach
    // the cut.
    std::string text(600, 'x');
    in_kernel([&] { trace_print(CRIT, "%s\n", text.c_str()); });

    std::string prefix = c.prefix;
    // The 512 bytes hold the terminator and the three characters of the level prefix, which leaves
    // 508 for stamp and text. The stamp takes 8 of them, so 500 x remain in the second case.
    std::string expected = prefix + std::string(508 - prefix.size(), 'x');
    // The newline stood behind the 600 characters and went with the cut, so the line is never
    // completed.
    EXPECT_THAT(lines(), IsEmpty());
    EXPECT_EQ(emu::log_open_line(), expected);
    EXPECT_EQ(std::strlen(szTraceBuff), 511u);
    EXPECT_EQ(szTraceBuff[511], '\0');
}

INSTANTIATE_TEST_SUITE_P(Cases, TraceCut, ::testing::ValuesIn(cut_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The start second must not be 0, because a zero start time counts as not yet set.
struct StampCase {
    const char *name;
    long start_sec, start_usec; // the wall clock at the first stamped line
    long now_sec, now_usec;     // the wall clock at the second
    const char *stamp;          // the second line's prefix
};

// Elapsed microseconds are cut down to milliseconds, never rounded up: 1999 give 001 and 999 give
// 000. From 10.900000 to 12.100000 the microseconds are negative, so one second is borrowed: 2 - 1
// = 1 second and 1100000 - 900000 = 200000 microseconds, shown as 001:200. Three digits are the
// least width for seconds, not the limit, as 1234:250 shows.
const StampCase stamp_cases[] = {
    {"same_instant", 1000, 0, 1000, 0, "000:000 "},
    {"one_and_a_half_seconds", 1000, 0, 1001, 500000, "001:500 "},
    {"microseconds_borrow_a_second", 10, 900000, 12, 100000, "001:200 "},
    {"milliseconds_truncate", 100, 0, 100, 1999, "000:001 "},
    {"under_a_millisecond", 100, 0, 100, 999, "000:000 "},
    {"last_millisecond", 100, 0, 100, 999999, "000:999 "},
    {"more_than_three_digits_of_seconds", 1, 0, 1235, 250000, "1234:250 "},
};

class TraceStamp : public TraceTest, public ::testing::WithParamInterface<StampCase>
{
};

TEST_P(TraceStamp, IsTheElapsedTimeSinceTheFirstStampedLine)
{
    const StampCase &c = GetParam();
    debug_level = CRIT | TTIMESTAMP;
    // Set before the first stamped line, which records this moment as the start.
    emu::set_wall_clock(c.start_sec, c.start_usec);
    in_kernel([&] { trace_print(CRIT, "first\n"); });
    emu::set_wall_clock(c.now_sec, c.now_usec);
    in_kernel([&] { trace_print(CRIT, "second\n"); });
    EXPECT_THAT(lines(), ElementsAre("000:000 first", std::string(c.stamp) + "second"));
    // The second line must measure from the start time without moving it.
    EXPECT_EQ(tStartTime.tv_sec, c.start_sec);
    EXPECT_EQ(tStartTime.tv_usec, c.start_usec);
}

INSTANTIATE_TEST_SUITE_P(Cases, TraceStamp, ::testing::ValuesIn(stamp_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TraceTest, StartTimeIsKeptWhileStampsAreOffAndDisabledLinesTakeNone)
{
    debug_level = CRIT;
    in_kernel([&] { trace_print(CRIT, "unstamped\n"); });
    // TTIMESTAMP is part of the line's own level here, yet the line is refused by the level test
    // and must not record a start time on the way.
    in_kernel([&] { trace_print(INFO | TTIMESTAMP, "disabled\n"); });
    EXPECT_EQ(tStartTime.tv_sec, 0);

    debug_level = CRIT | TTIMESTAMP;
    in_kernel([&] { trace_print(CRIT, "start\n"); });
    // Switching stamps off and on again must not restart the count: the line at 1004.020 is
    // measured from the start at 1000 and shows 004:020, although an unstamped line was printed in
    // between.
    debug_level = CRIT;
    emu::set_wall_clock(1003, 0);
    in_kernel([&] { trace_print(CRIT, "off\n"); });
    debug_level = CRIT | TTIMESTAMP;
    emu::set_wall_clock(1004, 20000);
    in_kernel([&] { trace_print(CRIT, "on again\n"); });

    EXPECT_THAT(lines(), ElementsAre("unstamped", "000:000 start", "off", "004:020 on again"));
}

// The stamp is the difference of two wall clock readings, so setting the clock moves it as much as
// passing time does. The start is 1000; 2500 ms later it shows 002:500, and a clock set to 1100
// shows 100:000.
TEST_F(TraceTest, ElapsedTimeFollowsTheWallClockWhenItIsSet)
{
    debug_level = CRIT | TTIMESTAMP;
    in_kernel([&] { trace_print(CRIT, "start\n"); });
    emu::advance_ms(2500);
    in_kernel([&] { trace_print(CRIT, "later\n"); });
    emu::set_wall_clock(1100, 0);
    in_kernel([&] { trace_print(CRIT, "clock set\n"); });
    EXPECT_THAT(lines(), ElementsAre("000:000 start", "002:500 later", "100:000 clock set"));
}

TEST_F(TraceTest, RestoresTheInterruptStateItFound)
{
    debug_level = CRIT;
    // The interrupt state belongs to the CPU, so it is checked inside the body, right after each
    // print.
    in_kernel([&] {
        trace_print(CRIT, "enabled\n");
        EXPECT_FALSE(kernel::irqs_disabled());

        // The second round begins with interrupts already off; a print that simply enabled them at
        // its end would pass the first check and fail this one.
        unsigned long flags = kernel::arch_local_irq_save();
        trace_print(CRIT, "disabled\n");
        EXPECT_TRUE(kernel::irqs_disabled());
        // Puts back the state found before the save, so the body leaves the CPU as it entered it.
        kernel::arch_local_irq_restore(flags);
    });
    EXPECT_THAT(lines(), ElementsAre("enabled", "disabled"));
}

} // namespace
} // namespace trace_test
