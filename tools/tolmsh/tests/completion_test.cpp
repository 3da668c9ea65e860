/*
 * Tests Tab completion against a small made-up set of commands and directories. Each case gives
 * the text before the cursor and expects the text to insert after it, plus the names to list when
 * several fit. The last test checks how such names are laid out for a given width.
 */
#include <gtest/gtest.h>

#include <map>

#include "terminal/completion.h"

namespace tolmsh
{
namespace
{

// A small board tree: / with dev and proc, and a few nodes.
CompletionSources board()
{
    CompletionSources s;
    s.commands = {"cat", "clock", "close", "dmesg", "echo", "open"};
    // Stands in for the board's directories; true marks a directory. The map is static, so it is
    // built once and not on each call.
    s.list_dir = [](const std::string &dir) {
        static const std::map<std::string, std::vector<CompletionSources::Entry>> tree = {
            {"/", {{"dev", true}, {"proc", true}, {".hidden", false}}},
            {"/dev", {{"console", false}, {"null", false}, {"tolm0", false}, {"tolm1", false}}},
            {"/proc", {{"driver", true}, {"devices", false}}},
        };
        auto it = tree.find(dir);
        // An unknown directory gives an empty list, which "cat /nowhere/x" relies on.
        return it == tree.end() ? std::vector<CompletionSources::Entry>{} : it->second;
    };
    return s;
}

TEST(Completion, CommandsWhereACommandGoes)
{
    // A single match inserts the rest of the word and a blank: "ec" gets "ho ". Several matches
    // insert what they share: "cl" gets "o" for clock and close, while "c" gets nothing because
    // cat differs at the next letter.
    const struct {
        const char *before;
        const char *insert;
        std::vector<std::string> matches;
    } cases[] = {
        {"ec", "ho ", {}},
        {"c", "", {"cat", "clock", "close"}},
        {"cl", "o", {"clock", "close"}},
        {"reader: op", "en ", {}},
        {"fd = op", "en ", {}},
        {"reader: fd = op", "en ", {}},
        {"  dm", "esg ", {}},
        {"x", "", {}},
        {"echo c", "", {}}, // an argument is no command
    };
    for (const auto &c : cases) {
        Completion got = complete(c.before, board());
        EXPECT_EQ(got.insert, c.insert) << c.before;
        EXPECT_EQ(got.matches, c.matches) << c.before;
    }
}

TEST(Completion, BoardPathsAfterTheCommand)
{
    // A directory ends in '/' and gets no blank, so that the path can go on: "/d" becomes "/dev/".
    // Both names for "/proc/d" share only the "d" already typed, so they are listed and nothing is
    // inserted.
    const struct {
        const char *before;
        const char *insert;
        std::vector<std::string> matches;
    } cases[] = {
        {"cat /d", "ev/", {}},
        {"cat /dev/n", "ull ", {}},
        {"cat /dev/to", "lm", {"tolm0", "tolm1"}},
        {"ls /", "", {"dev/", "proc/"}}, // dot names only when asked for
        {"ls /.h", "idden ", {}},
        {"cat /proc/d", "", {"devices", "driver/"}},
        {"cat /nowhere/x", "", {}},
        {"reader: open /dev/c", "onsole ", {}},
        {"/d", "", {}}, // a command goes here
    };
    for (const auto &c : cases) {
        Completion got = complete(c.before, board());
        EXPECT_EQ(got.insert, c.insert) << c.before;
        EXPECT_EQ(got.matches, c.matches) << c.before;
    }
}

TEST(Completion, MatchesListDownColumns)
{
    // The longest name has 3 characters and two blanks follow it, so a column is 5 wide. Width 12
    // holds two columns, which puts five names in three rows, filled downwards; width 1 still gets
    // one column.
    std::vector<std::string> names = {"a", "bb", "ccc", "d", "e"};
    EXPECT_EQ(match_columns(names, 80), "a    bb   ccc  d    e\n");
    EXPECT_EQ(match_columns(names, 12), "a    d\nbb   e\nccc\n");
    EXPECT_EQ(match_columns(names, 1), "a\nbb\nccc\nd\ne\n");
}

} // namespace
} // namespace tolmsh
