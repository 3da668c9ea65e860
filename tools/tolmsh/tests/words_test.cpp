/*
 * Checks how a script line is split into words and operators, with variables and command output
 * put in on the way. The fixture hands split_words two callbacks, one that looks names up in a map
 * and one that records each command and returns canned output, so no real command runs. A separate
 * test covers ends_inside_quote, which takes the line alone and so has no callback to call.
 */
#include <gtest/gtest.h>

#include <map>

#include "language/script_error.h"
#include "language/words.h"

namespace tolmsh
{
namespace
{

class WordsTest : public ::testing::Test
{
  protected:
    std::map<std::string, std::string> vars = {{"fd", "3"}, {"two", "a  b"}, {"empty", ""}};
    std::vector<std::string> substituted;
    Expansions expand{
        [this](const std::string &name) {
            auto it = vars.find(name);
            if (it == vars.end())
                throw ScriptError("undefined variable '" + name + "'");
            return it->second;
        },
        [this](const std::string &command) {
            substituted.push_back(command);
            return command == "cat /proc/driver/tolm" ? std::string("254\n\n") : "x  y\n";
        },
    };

    // Operators are put in brackets so that a comparison of plain strings tells & from a quoted
    // '&': the first gives "[&]", the second "&".
    std::vector<std::string> texts(const std::string &line)
    {
        std::vector<std::string> out;
        for (const Token &t : split_words(line, expand))
            out.push_back(t.kind == Token::Word ? t.text : "[" + t.text + "]");
        return out;
    }
};

using Words = std::vector<std::string>;

TEST_F(WordsTest, SplitsAsAShellDoes)
{
    // An unquoted $empty leaves no word at all, while "$empty" leaves an empty one. Inside double
    // quotes a backslash is dropped only before certain characters: q\"s\\t\n becomes q"s\t\n,
    // where \n stays two characters. A # starts a comment only at the beginning of a word, so a#b
    // is kept whole.
    const std::pair<std::string, Words> cases[] = {
        {"", {}},
        {"   # only a comment", {}},
        {"ls  /dev\t/proc ", {"ls", "/dev", "/proc"}},
        {"echo a#b # comment", {"echo", "a#b"}},
        {R"(echo "a b" 'c "d"' e\ f)", {"echo", "a b", "c \"d\"", "e f"}},
        {R"(echo "q\"s\\t\n")", {"echo", R"(q"s\t\n)"}},
        {R"(echo '' "")", {"echo", "", ""}},
        {"read $fd 64", {"read", "3", "64"}},
        {"read ${fd}0 $fd:POLLIN", {"read", "30", "3:POLLIN"}},
        {"echo $two \"$two\"", {"echo", "a", "b", "a  b"}},
        {"echo $empty x \"$empty\"", {"echo", "x", ""}},
        {"echo $ a$", {"echo", "$", "a$"}},
        {"echo \\$fd '$fd'", {"echo", "$fd", "$fd"}},
        {"echo hi > /proc/x", {"echo", "hi", "[>]", "/proc/x"}},
        {"echo hi>>/proc/x", {"echo", "hi", "[>>]", "/proc/x"}},
        {"reader: read 3 64 &", {"reader:", "read", "3", "64", "[&]"}},
        {"echo '&' \">\"", {"echo", "&", ">"}},
        {"a|b", {"a|b"}},
    };
    for (const auto &[line, words] : cases)
        EXPECT_EQ(texts(line), words) << line;
}

TEST_F(WordsTest, SubstitutesCommandOutput)
{
    EXPECT_EQ(texts("mknod /dev/tolm0 c $(cat /proc/driver/tolm) 0"),
              (Words{"mknod", "/dev/tolm0", "c", "254", "0"}));
    EXPECT_EQ(substituted, Words{"cat /proc/driver/tolm"});
    // Unquoted output is split into words, quoted output is one word; trailing newlines go.
    EXPECT_EQ(texts("echo a$(other)b \"$(other)\""), (Words{"echo", "ax", "yb", "x  y"}));
    // Parentheses and quotes inside the substitution belong to it.
    substituted.clear();
    EXPECT_EQ(texts("echo $(echo \"(a)\" ')') z"), (Words{"echo", "x", "y", "z"}));
    EXPECT_EQ(substituted, Words{"echo \"(a)\" ')'"});
}

TEST_F(WordsTest, QuotedOperatorsAndSubstitutionsAreWords)
{
    // The six tokens are echo, the quoted >, x, y, the operator > and f. Words from a substitution
    // count as quoted even when no quotes surround it.
    std::vector<Token> t = split_words("echo \">\" $(x) >f", expand);
    ASSERT_EQ(t.size(), 6u);
    EXPECT_TRUE(t[1].quoted);
    EXPECT_EQ(t[1].kind, Token::Word);
    EXPECT_TRUE(t[2].quoted); // "x" from the substitution
    EXPECT_EQ(t[4].kind, Token::Redirect);
    EXPECT_FALSE(t[5].quoted);
}

TEST_F(WordsTest, ReportsMalformedLines)
{
    const std::pair<std::string, std::string> cases[] = {
        {"echo \"open", "unterminated quote"},
        {"echo 'open", "unterminated quote"},
        {"echo $(cat x", "missing ')'"},
        {"echo ${fd", "missing '}'"},
        {"echo ${1x}", "bad substitution '${1x}'"},
        {"read $nofd 1", "undefined variable 'nofd'"},
    };
    for (const auto &[line, message] : cases) {
        // Caught by hand rather than with EXPECT_THROW so that the message can be compared;
        // ADD_FAILURE covers a line that raises nothing. The error for $nofd comes from the
        // fixture's own lookup and must pass through split_words unchanged.
        try {
            split_words(line, expand);
            ADD_FAILURE() << "no error for: " << line;
        } catch (const ScriptError &e) {
            EXPECT_EQ(std::string(e.what()), message) << line;
        }
    }
}

// At the prompt a line that ends inside a quote goes on; nothing in it is run to find out.
TEST(OpenQuote, OnlyAQuoteLeftOpenGoesOn)
{
    // A quote of the other kind is plain text inside an open one, so the apostrophe in "it's
    // closes nothing, and an escaped or commented apostrophe opens nothing.
    const std::pair<const char *, bool> cases[] = {
        {"echo 'one", true},
        {"echo \"one", true},
        {"echo \"it's", true},
        {"echo 'a\\", true}, // a backslash inside single quotes is itself
        {"echo \"$(frobnicate)", true},
        {"echo 'done'", false},
        {"echo it\\'s", false},
        {"echo # it's a comment", false},
        {"echo $(cat x", false}, // another error: the line runs and says so
        {"echo $undefined", false},
        {"", false},
    };
    for (const auto &[line, open] : cases)
        EXPECT_EQ(ends_inside_quote(line), open) << line;
}

} // namespace
} // namespace tolmsh
