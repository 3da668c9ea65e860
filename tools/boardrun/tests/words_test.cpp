#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pieces.h"

namespace
{

// Three known names; any other ends in fail(), which does not return. "two" holds two blanks in a
// row to show the difference that quoting makes.
const char *variable(const char *name)
{
    if (std::string(name) == "fd")
        return "3";
    if (std::string(name) == "two")
        return "a  b";
    if (std::string(name) == "?")
        return "0";
    fail("undefined variable '%s'", name);
}

const char *substitute(const char *command)
{
    // The output goes into the arena because split_words cuts the trailing newlines in place,
    // which a string literal would not allow. The empty string has none to cut.
    return std::string(command) == "cat /proc/driver/tolm" ? arena_strdup("253\n\n", 5) : "";
}

const struct expansions expand = {variable, substitute};

// The words of a line as "kind:text" (W word, Q quoted word, >, >>, &); "error: ..." when
// splitting it is a script error.
std::vector<std::string> words(const char *line)
{
    static struct token tokens[MAX_TOKENS];
    // A script error in split_words or in the callbacks lands here, before the vector below is
    // constructed.
    if (__builtin_setjmp(fail_landing))
        return {std::string("error: ") + fail_message};
    size_t n = split_words(line, &expand, tokens);
    std::vector<std::string> out;
    for (size_t i = 0; i < n; i++) {
        const char *kind = tokens[i].kind == TOKEN_WORD       ? (tokens[i].quoted ? "Q:" : "W:")
                           : tokens[i].kind == TOKEN_REDIRECT ? ">:"
                           : tokens[i].kind == TOKEN_APPEND   ? ">>:"
                                                              : "&:";
        out.push_back(kind + std::string(tokens[i].text));
    }
    return out;
}

using W = std::vector<std::string>;

TEST(Words, SplitsAsAShellDoes)
{
    // The value of $fd counts as quoted although no quotes stand around it, and "reader:" is an
    // ordinary word.
    EXPECT_EQ(words("reader: read $fd 64 # a comment"), (W{"W:reader:", "W:read", "Q:3", "W:64"}));
    EXPECT_EQ(words("mknod /dev/tolm0 c $(cat /proc/driver/tolm) 0"),
              (W{"W:mknod", "W:/dev/tolm0", "W:c", "Q:253", "W:0"}));
    // Unquoted, "a  b" gives two words; double quotes keep it whole with both blanks; single
    // quotes and the backslash prevent the expansion.
    EXPECT_EQ(words("echo $two \"$two\" '$two' \\$two"),
              (W{"W:echo", "Q:a", "Q:b", "Q:a  b", "Q:$two", "Q:$two"}));
    // In double quotes \" loses its backslash but \n keeps it. The # inside a#b starts no comment,
    // and >> needs no blank after it.
    EXPECT_EQ(words("echo \"q\\\"x\\n\" a#b >>f > g &"),
              (W{"W:echo", "Q:q\"x\\n", "W:a#b", ">>:>>", "W:f", ">:>", "W:g", "&:&"}));
    // One expanded part marks the whole word 3x as quoted.
    EXPECT_EQ(words("echo ${fd}x $? $"), (W{"W:echo", "Q:3x", "Q:0", "W:$"}));
}

TEST(Words, ErrorsOfALine)
{
    EXPECT_EQ(words("echo 'open"), (W{"error: unterminated quote"}));
    EXPECT_EQ(words("echo \"open"), (W{"error: unterminated quote"}));
    EXPECT_EQ(words("echo $(cat"), (W{"error: missing ')'"}));
    EXPECT_EQ(words("echo ${fd"), (W{"error: missing '}'"}));
    EXPECT_EQ(words("echo ${1x}"), (W{"error: bad substitution '${1x}'"}));
    // This message comes from the variable callback, not from the splitter.
    EXPECT_EQ(words("echo $nosuch"), (W{"error: undefined variable 'nosuch'"}));
}

} // namespace
