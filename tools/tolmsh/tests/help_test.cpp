#include <gtest/gtest.h>

#include "commands/commands.h"
#include "commands/help.h"

namespace tolmsh
{
namespace
{

void expect_within_80_columns(const std::string &text)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline is measured too; start then passes the end and the loop
        // stops.
        if (end == std::string::npos)
            end = text.size();
        EXPECT_LT(end - start, 80u) << text.substr(start, end - start);
        start = end + 1;
    }
}

TEST(Help, FitsAnEightyColumnTerminal)
{
    expect_within_80_columns(usage_text());
    for (const CommandGroup *group : command_groups())
        for (const Command &c : group->commands)
            expect_within_80_columns(command_help(c));
}

TEST(Help, LongSummariesGoOnUnderTheirColumn)
{
    const Command c = {"x", "x", "one two three four five six seven eight nine ten eleven twelve",
                       Command::Shell, nullptr};
    EXPECT_EQ(command_help(c), "usage: x\n  one two three four five six seven eight nine ten "
                               "eleven twelve\n");
    std::string list = command_list();
    // A synopsis too wide for its column puts its summary on the next line, at the column.
    EXPECT_NE(
        list.find("  set [log|dump|echo on|off] [strsize|softlockup N] [clock real|virtual]\n" +
                  std::string(40, ' ') + "show"),
        std::string::npos);
}

} // namespace
} // namespace tolmsh
