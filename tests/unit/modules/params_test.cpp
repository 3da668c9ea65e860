// The load command line sets parameters before init_module runs, read as the board's kernel reads
// them; a word it cannot take refuses the load.

#include "module_fixture.h"

namespace modules_test
{
namespace
{

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Loads a module that logs its parameters' values, and checks the load's result, the log and
// whether the module stays loaded. Each case passes one command line through insmod(): an accepted
// one must log all six values, so a word that changed the wrong parameter would show, and a
// refused one must log only the reason. One table covers integers, the other bools and strings.
// Two further tests check the length limit of a string and that a second load starts from these
// defaults again.
const std::string defaults = "some_number=7 small=0 count=0 wide=0 flag=0 text=none";

// One command line and its outcome. The args are passed as a single string, so quotes, tabs and
// newlines in them are part of what is tested.
struct ParamCase {
    const char *what;
    std::string args;
    long result;
    std::vector<std::string> log; // what the load printed
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParamCase. Failures then show the case's name instead of a dump of its bytes.
void PrintTo(const ParamCase &c, std::ostream *os)
{
    *os << c.what;
}

// Builds the line the module logs once its parameters are set. Refusals have other texts, so their
// cases write them out in full.
std::string shown(const std::string &values)
{
    return "params: " + values;
}

// Both tables run through this one fixture. Their instantiation prefixes keep the test names
// apart, so a case's name must be unique only within its own table.
class ParameterWord : public ModuleTest, public ::testing::WithParamInterface<ParamCase>
{
};

TEST_P(ParameterWord, SetsItsParameterOrRefusesTheLoad)
{
    const ParamCase &c = GetParam();
    EXPECT_EQ(insmod("params", c.args), c.result);
    EXPECT_THAT(new_log(), ElementsAreArray(c.log));
    // A refused load must leave nothing behind, even when an earlier word on the line was good.
    EXPECT_EQ(lsmod("params").has_value(), c.result == 0);
}

// The prefix chooses the base: 0x1F is 31 and 010 is octal 8, so 08 is refused because 8 is no
// octal digit. On 32 bits, 4294967295 wraps to -1 and 2147483648 to -2147483648. A short is
// checked against its range instead: -32768 is taken and 32768 refused. The newline case quotes
// its word, so that the newline reaches the number's reader as part of the value. An unknown name
// gives -board::enoent, a bad value -board::einval.
INSTANTIATE_TEST_SUITE_P(
    Integers, ParameterWord,
    ::testing::Values(
        ParamCase{"none", "", 0, {shown(defaults)}},
        ParamCase{"decimal",
                  "some_number=42",
                  0,
                  {shown("some_number=42 small=0 count=0 wide=0 flag=0 text=none")}},
        ParamCase{"negative_with_a_dash_for_the_underscore",
                  "some-number=-17",
                  0,
                  {shown("some_number=-17 small=0 count=0 wide=0 flag=0 text=none")}},
        ParamCase{"hex",
                  "some_number=0x1F",
                  0,
                  {shown("some_number=31 small=0 count=0 wide=0 flag=0 text=none")}},
        ParamCase{"negative_hex",
                  "some_number=-0X10",
                  0,
                  {shown("some_number=-16 small=0 count=0 wide=0 flag=0 text=none")}},
        ParamCase{"octal",
                  "some_number=010",
                  0,
                  {shown("some_number=8 small=0 count=0 wide=0 flag=0 text=none")}},
        ParamCase{"one_trailing_newline",
                  "\"some_number=5\n\"",
                  0,
                  {shown("some_number=5 small=0 count=0 wide=0 flag=0 text=none")}},
        // The board's long is 32 bits: what strict_strtol reads always fits an int, wrapped.
        ParamCase{"wraps_at_the_board_word_size",
                  "some_number=4294967295 wide=2147483648",
                  0,
                  {shown("some_number=-1 small=0 count=0 wide=-2147483648 flag=0 text=none")}},
        ParamCase{"spaces_around_and_between",
                  "  some_number=3 \t small=-4  ",
                  0,
                  {shown("some_number=3 small=-4 count=0 wide=0 flag=0 text=none")}},
        ParamCase{"short_range",
                  "small=-32768 count=4000000000",
                  0,
                  {shown("some_number=7 small=-32768 count=4000000000 wide=0 flag=0 text=none")}},
        ParamCase{"octal_digit_out_of_base",
                  "some_number=08",
                  -board::einval,
                  {"params: `08' invalid for parameter `some_number'"}},
        ParamCase{"trailing_junk",
                  "some_number=12abc",
                  -board::einval,
                  {"params: `12abc' invalid for parameter `some_number'"}},
        ParamCase{"plus_sign",
                  "some_number=+5",
                  -board::einval,
                  {"params: `+5' invalid for parameter `some_number'"}},
        ParamCase{"hex_prefix_alone",
                  "some_number=0x",
                  -board::einval,
                  {"params: `0x' invalid for parameter `some_number'"}},
        ParamCase{"empty_value",
                  "some_number=",
                  -board::einval,
                  {"params: `' invalid for parameter `some_number'"}},
        ParamCase{"no_value",
                  "some_number",
                  -board::einval,
                  {"params: `' invalid for parameter `some_number'"}},
        ParamCase{"short_out_of_range",
                  "small=32768",
                  -board::einval,
                  {"params: `32768' invalid for parameter `small'"}},
        ParamCase{"unsigned_negative",
                  "count=-1",
                  -board::einval,
                  {"params: `-1' invalid for parameter `count'"}},
        ParamCase{"unknown_after_a_good_one",
                  "some_number=1 no_such=2",
                  -board::enoent,
                  {"params: Unknown parameter `no_such'"}},
        ParamCase{"names_are_whole",
                  "some_numbe=1",
                  -board::enoent,
                  {"params: Unknown parameter `some_numbe'"}}),
    [](const auto &info) { return std::string(info.param.what); });

// A bare name is enough for a bool, which becomes 1, but not for a string, which logs its own
// complaint before the general one. "Yes" is taken by its first letter, while "true" is refused.
// Quotes may enclose the value or the whole word: both forms keep the spaces inside and drop the
// quotes, and a word after the closing quote is still read.
INSTANTIATE_TEST_SUITE_P(
    BoolsAndStrings, ParameterWord,
    ::testing::Values(
        ParamCase{"bare_bool_sets_it",
                  "flag",
                  0,
                  {shown("some_number=7 small=0 count=0 wide=0 flag=1 text=none")}},
        ParamCase{"bool_from_its_first_letter",
                  "flag=Yes",
                  0,
                  {shown("some_number=7 small=0 count=0 wide=0 flag=1 text=none")}},
        ParamCase{"bool_refused",
                  "flag=true",
                  -board::einval,
                  {"params: `true' invalid for parameter `flag'"}},
        ParamCase{"quoted_value_keeps_its_spaces",
                  "text=\"two words\" some_number=2",
                  0,
                  {shown("some_number=2 small=0 count=0 wide=0 flag=0 text=two words")}},
        ParamCase{"quoted_word",
                  "\"text=a b\"",
                  0,
                  {shown("some_number=7 small=0 count=0 wide=0 flag=0 text=a b")}},
        ParamCase{"string_without_value",
                  "text",
                  -board::einval,
                  {"text: string parameter expected", "params: `' invalid for parameter `text'"}}),
    [](const auto &info) { return std::string(info.param.what); });

TEST_F(ModuleTest, AStringParameterOver1024BytesIsTooLarge)
{
    // The longest value that is accepted; one more character makes 1025 and is refused.
    const std::string longest(1024, 'a');
    EXPECT_EQ(insmod("params", "text=" + longest + "a"), -board::enospc);
    // The refusal names the whole value: more than printk's 1024 bytes, so the line is cut short
    // and stays open.
    EXPECT_THAT(new_log(), ElementsAre("text: string parameter too long"));
    // new_log() above did not return this unfinished line, so it is read separately, and only its
    // start is compared because the end is cut off.
    EXPECT_THAT(emu::log_open_line(), ::testing::StartsWith("params: `aaaa"));

    // Exactly 1024 characters load. This also shows that the refused load did not leave the
    // module's name taken.
    EXPECT_EQ(insmod("params", "text=" + longest), 0);
}

TEST_F(ModuleTest, ParametersOfOneLoadDoNotCarryToTheNext)
{
    // Changes one integer and one string, so that a leftover of either kind would show in the
    // second load.
    ASSERT_EQ(insmod("params", "some_number=1 text=first"), 0);
    // The module must be gone first, since a name that is still loaded can't be loaded again.
    ASSERT_EQ(rmmod("params"), 0);
    // Drops the line of the first load, so that the last check sees the second load's line alone.
    new_log();
    ASSERT_EQ(insmod("params"), 0);
    // Without arguments, some_number is 7 again instead of 1, and text is "none" instead of
    // "first".
    EXPECT_THAT(new_log(), ElementsAre(shown(defaults)));
}

} // namespace
} // namespace modules_test
