// Assertion reports and their flood limit, and the core-file report, which has none.

#include "trace_fixture.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace trace_test
{
namespace
{

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

const char report_lead[] = "\x1b[0;35mAssertion \x1b[0m\x1b[1;33m@ ";
const char notice[] = "\x1b[0;35mThe assertion output is preventive disabled";

std::string report(const char *file, int line)
{
    return std::string(report_lead) + file + ": " + std::to_string(line);
}

// The log lines that carry a report or the notice; the colour reset after each newline starts a
// line of its own, which is not what these tests are about.
std::vector<std::string> reports_and_notices(const std::vector<std::string> &lines)
{
    std::vector<std::string> found;
    for (const std::string &line : lines) {
        size_t at = line.find("\x1b[0;35m");
        if (at != std::string::npos)
            found.push_back(line.substr(at));
    }
    return found;
}

struct FloodCase {
    const char *name;
    int silent_reports;     // made first, with every level off
    unsigned int enabled;   // the level for the rest
    int reports;            // made next, at lines after the silent ones
    std::vector<int> shown; // the lines whose reports are printed
    bool notice;
};

const FloodCase flood_cases[] = {
    {"five_reports_then_one_notice", 0, CRIT | ASSERT, 8, {1, 2, 3, 4, 5}, true},
    {"silent_reports_use_up_the_five", 3, CRIT | ASSERT, 4, {4, 5}, true},
    {"notice_needs_crit", 0, ASSERT, 7, {1, 2, 3, 4, 5}, false},
    {"reports_need_assert", 0, CRIT, 7, {}, true},
    {"nothing_at_level_0", 0, 0, 7, {}, false},
};

class TraceFlood : public TraceTest, public ::testing::WithParamInterface<FloodCase>
{
};

TEST_P(TraceFlood, FiveReportsAreShownThenOneNoticeThenNothing)
{
    const FloodCase &c = GetParam();
    int line = 0;
    in_kernel([&] {
        while (line < c.silent_reports)
            ASSERT_HANDLER("tolm_msg.cpp", ++line);
        debug_level = c.enabled;
        for (int i = 0; i < c.reports; i++)
            ASSERT_HANDLER("tolm_msg.cpp", ++line);
    });

    std::vector<std::string> expected;
    for (int shown : c.shown)
        expected.push_back(report("tolm_msg.cpp", shown));
    if (c.notice)
        expected.push_back(notice);
    EXPECT_THAT(reports_and_notices(lines()), ElementsAreArray(expected));
    EXPECT_EQ(nPreventFlood, 6);
}

INSTANTIATE_TEST_SUITE_P(Cases, TraceFlood, ::testing::ValuesIn(flood_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TraceTest, FloodCounterStopsAtSix)
{
    in_kernel([&] {
        for (int i = 0; i < 100; i++)
            ASSERT_HANDLER("f.cpp", i);
    });
    EXPECT_EQ(nPreventFlood, 6);
}

TEST_F(TraceTest, CoreFileReportsHaveNoFloodLimit)
{
    debug_level = CRIT;
    in_kernel([&] {
        for (int i = 1; i <= 8; i++)
            CORE_FILE_HANDLER("tolm_event.cpp", i);
    });
    std::vector<std::string> got = reports_and_notices(lines());
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(got[7], "\x1b[0;35mCreate core file \x1b[0m\x1b[1;33m@ tolm_event.cpp: 8");
    EXPECT_EQ(nPreventFlood, 0);

    debug_level = ASSERT;
    in_kernel([&] { CORE_FILE_HANDLER("tolm_event.cpp", 9); });
    EXPECT_EQ(reports_and_notices(lines()).size(), 8u);
}

} // namespace
} // namespace trace_test
