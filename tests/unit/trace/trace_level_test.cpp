// The level mask: SET_DEBUG_LEVEL with its change line and level names, SET_DEBUG_LEVEL_STR by
// names, GET_DEBUG_LEVEL, and the name record of SET_DEBUG_NAME.

#include "trace_fixture.h"

#include <gmock/gmock.h>

#include <optional>

namespace trace_test
{
namespace
{

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// line is empty when no output is expected at all, which differs from an expected empty line.
struct SetCase {
    const char *name;
    unsigned int from;
    unsigned int to;
    std::optional<std::string> line; // printed only when the new level has SMALL
};

// Bit 0x2 carries two names, so 0x12 lists ASSERT and WARNING as well as SMALL. In 0x4018 only
// 0x10 has a name; 0x4000 and 0x8 appear in the number alone. Going from 0x1 to 0x817 switches
// 0x800 on, and the change line already carries the stamp, so it is printed after the new level
// has taken effect.
const SetCase set_cases[] = {
    {"same_level_prints_nothing", 0x10, 0x10, std::nullopt},
    {"switching_small_on", 0x0, 0x10, "Output level changed from 0x0 to 0x10(SMALL)"},
    {"switching_small_off_prints_nothing", 0x10, 0x0, std::nullopt},
    {"both_names_of_bit_2", 0x0, 0x12,
     "Output level changed from 0x0 to 0x12(ASSERT, WARNING, SMALL)"},
    {"unnamed_bits_show_no_name", 0x0, 0x4018, "Output level changed from 0x0 to 0x4018(SMALL)"},
    {"new_level_stamps_the_line", 0x1, 0x817,
     "000:000 Output level changed from 0x1 to 0x817(CRIT, ASSERT, WARNING, MEMDUMP, SMALL, "
     "TTIMESTAMP)"},
    {"every_name_in_table_order", 0x0, 0xffffffff,
     "000:000 Output level changed from 0x0 to 0xFFFFFFFF(CRIT, ASSERT, WARNING, MEMDUMP, SMALL, "
     "INFO, INTERFACE, FILE_IO, INT_IO, TTIMESTAMP, FUNC_CALL, INT_CALL, USER_MASKS, USER_MASKS1, "
     "USER_MASKS2, USER_MASKS3)"},
};

class TraceSetLevel : public TraceTest, public ::testing::WithParamInterface<SetCase>
{
};

TEST_P(TraceSetLevel, ReturnsThePreviousLevelAndNamesTheNewOne)
{
    const SetCase &c = GetParam();
    // Assigned directly, since setting it through SET_DEBUG_LEVEL could add a change line of its
    // own to the log.
    debug_level = c.from;
    unsigned int old = 0, now = 0;
    in_kernel([&] {
        old = SET_DEBUG_LEVEL(c.to);
        now = GET_DEBUG_LEVEL();
    });
    EXPECT_EQ(old, c.from);
    EXPECT_EQ(now, c.to);
    EXPECT_EQ(debug_level, c.to);
    if (c.line) {
        EXPECT_THAT(lines(), ElementsAre(*c.line));
    } else {
        EXPECT_THAT(lines(), IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TraceSetLevel, ::testing::ValuesIn(set_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// count is passed on its own and may be smaller than the list, zero or negative, to show that it
// alone decides how many names are read.
struct ByNameCase {
    const char *name;
    std::vector<const char *> names;
    int count;
    unsigned int level;
};

// Masks of matching names are joined: SMALL (0x10) and CRIT (0x1) give 0x11, while ASSERT and
// WARNING share 0x2 and give just that. Without a match the level becomes 0.
const ByNameCase by_name_cases[] = {
    {"one_name", {"WARNING"}, 1, 0x2},
    {"names_are_case_sensitive", {"crit"}, 1, 0x0},
    {"names_match_whole", {"CRI", "CRITICAL", "USER_MASKS4"}, 3, 0x0},
    {"unknown_names_are_passed_over", {"SMALL", "nonsense", "CRIT"}, 3, 0x11},
    {"names_of_the_same_bit", {"ASSERT", "WARNING"}, 2, 0x2},
    {"only_count_names_are_read", {"CRIT", "INFO"}, 1, 0x1},
    {"count_0", {"CRIT"}, 0, 0x0},
    {"negative_count", {"CRIT"}, -2, 0x0},
};

class TraceSetLevelByName : public TraceTest, public ::testing::WithParamInterface<ByNameCase>
{
};

TEST_P(TraceSetLevelByName, SetsTheMasksOfTheMatchingNames)
{
    const ByNameCase &c = GetParam();
    // A start level with several bits set shows that the names replace the old level instead of
    // adding to it: WARNING alone must give 0x2, not 0x807.
    debug_level = 0x807;
    unsigned int old = 0;
    in_kernel([&] { old = SET_DEBUG_LEVEL_STR(c.count, c.names.data()); });
    EXPECT_EQ(old, 0x807u);
    EXPECT_EQ(debug_level, c.level);
}

INSTANTIATE_TEST_SUITE_P(Cases, TraceSetLevelByName, ::testing::ValuesIn(by_name_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TraceTest, LevelByNamePrintsTheChangeUnderTheNewLevel)
{
    const char *names[] = {"SMALL", "INFO"};
    // The old level has the stamp bit 0x800 and the new one, 0x30, does not. The line comes out
    // without a stamp, so the new level governs its own announcement.
    debug_level = 0x807;
    in_kernel([&] { SET_DEBUG_LEVEL_STR(2, names); });
    EXPECT_THAT(lines(), ElementsAre("Output level changed from 0x807 to 0x30(SMALL, INFO)"));
}

struct NameCase {
    const char *name;
    std::string given;
    std::string kept;
};

// The last case puts distinct characters around the limit: 30 letters and the digit 0 make 31, and
// the digits from 1 on are dropped.
const NameCase name_cases[] = {
    {"empty", "", ""},
    {"short", "tolm", "tolm"},
    {"31_characters_fit", std::string(31, 'n'), std::string(31, 'n')},
    {"32_characters_lose_the_last", std::string(32, 'n'), std::string(31, 'n')},
    {"40_characters_keep_31", std::string(30, 'a') + "0123456789", std::string(30, 'a') + "0"},
};

class TraceName : public ::testing::TestWithParam<NameCase>
{
};

// SET_DEBUG_NAME touches only its record, so it runs without the board.
TEST_P(TraceName, KeepsAtMost31CharactersAndTheTerminator)
{
    const NameCase &c = GetParam();
    // Filling the record with a visible character means that a terminator found later was written
    // by the call and not left over from zeroed memory.
    std::memset(trace_name, 'z', sizeof(trace_name));
    char *record = SET_DEBUG_NAME(c.given.c_str());
    // The result is the record itself, not a copy, so a later call changes what an earlier
    // caller's pointer shows.
    EXPECT_EQ(record, trace_name);
    EXPECT_EQ(std::string(trace_name), c.kept);
    EXPECT_EQ(trace_name[31], '\0');
}

INSTANTIATE_TEST_SUITE_P(Cases, TraceName, ::testing::ValuesIn(name_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The first name has 32 characters and fills the record; the second must end right after its three
// letters, or the rest of the first would show behind it.
TEST(TraceNameRecord, ShorterNameReplacesALongerOne)
{
    SET_DEBUG_NAME("a much longer name than the next");
    SET_DEBUG_NAME("abc");
    EXPECT_STREQ(trace_name, "abc");
}

} // namespace
} // namespace trace_test
