/*
 * Tests how a command line is taken apart into process prefix, result variable, arguments,
 * redirection, background mark or assignment. The parse helper runs split_words and then
 * parse_command_line, as quoting has to be known before '=' and ':' can be given a meaning.
 * Malformed lines are checked by the exact text of their ScriptError.
 */
#include <gtest/gtest.h>

#include "language/command_line.h"
#include "language/script_error.h"

namespace tolmsh
{
namespace
{

CommandLine parse(const std::string &line)
{
    // Both expansions throw, so a line that asked for a variable or a command's output would fail
    // its test instead of quietly getting some text.
    Expansions none{[](const std::string &) -> std::string { throw ScriptError("no variables"); },
                    [](const std::string &) -> std::string { throw ScriptError("no commands"); }};
    return parse_command_line(split_words(line, none));
}

using Args = std::vector<std::string>;

TEST(CommandLine, FindsPrefixResultRedirectionAndBackground)
{
    CommandLine l = parse("reader: n = read 3 64 &");
    EXPECT_EQ(l.process, "reader");
    EXPECT_EQ(l.result_variable, "n");
    EXPECT_EQ(l.args, (Args{"read", "3", "64"}));
    EXPECT_TRUE(l.background);
    EXPECT_TRUE(l.redirect.empty());

    // The new result replaces the whole struct, so the process "reader" from the line before must
    // be gone.
    l = parse("echo -n 1 > /proc/board/raise");
    EXPECT_EQ(l.process, "");
    EXPECT_EQ(l.args, (Args{"echo", "-n", "1"}));
    EXPECT_EQ(l.redirect, "/proc/board/raise");
    EXPECT_FALSE(l.append);

    l = parse("echo x >> f");
    EXPECT_TRUE(l.append);

    // The '=' inside the last word makes no assignment, because the word is not alone on the line.
    l = parse("insmod tolm.ko param_tolm_major=200");
    EXPECT_EQ(l.args, (Args{"insmod", "tolm.ko", "param_tolm_major=200"}));
    EXPECT_TRUE(l.assign_name.empty());
}

TEST(CommandLine, TakesANameEqualsValueWordAloneAsAnAssignment)
{
    CommandLine l = parse("major=254");
    EXPECT_EQ(l.assign_name, "major");
    EXPECT_EQ(l.assign_value, "254");
    EXPECT_TRUE(l.args.empty());
    // A line with only an assignment has no arguments but still counts as having content.
    EXPECT_FALSE(l.empty());

    l = parse("empty=");
    EXPECT_EQ(l.assign_name, "empty");
    EXPECT_EQ(l.assign_value, "");

    // Not an assignment: a word that does not start with a name, or one among others.
    EXPECT_EQ(parse("1x=2").args, (Args{"1x=2"}));
    EXPECT_EQ(parse("a=1 echo").args, (Args{"a=1", "echo"}));
    // Quoted '=' or ':' are plain words.
    EXPECT_EQ(parse("fd '=' open").args, (Args{"fd", "=", "open"}));
    // With the colon inside quotes the word is no prefix, so the process stays empty.
    EXPECT_EQ(parse("'reader:' read").process, "");
    EXPECT_TRUE(parse("  # nothing").empty());
}

TEST(CommandLine, RefusesMalformedLines)
{
    // Each line breaks one rule, among them that '&' comes last, that names do not start with a
    // digit, and that '>' has a command before it and one file after it.
    const std::pair<std::string, std::string> cases[] = {
        {"read 3 & 64", "'&' must end the line"},
        {"echo >", "missing file name after '>'"},
        {"echo > a > b", "more than one redirection"},
        {"> f", "missing command before '>'"},
        {"&", "missing command before '&'"},
        {"reader: fd =", "missing command after '='"},
        {"1st: open /x", "bad process name '1st'"},
        {"reader: 2 = open /x", "bad variable name '2'"},
    };
    for (const auto &[line, message] : cases) {
        try {
            parse(line);
            // Reached only if parse did not throw. The failure is recorded without leaving the
            // loop, so the remaining lines are still tried.
            ADD_FAILURE() << "no error for: " << line;
        } catch (const ScriptError &e) {
            EXPECT_EQ(std::string(e.what()), message) << line;
        }
    }
}

} // namespace
} // namespace tolmsh
