#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <emu/boot.h>
#include <emu/log.h>
#include "linux/kernel.h"
#include "board_fixture.h"

// printk and the log buffer: levels, lines joined across calls, the reader's marks.

namespace
{

struct Line {
    int level;
    std::string text;
};

bool operator==(const Line &a, const Line &b)
{
    return a.level == b.level && a.text == b.text;
}

void PrintTo(const Line &l, std::ostream *os)
{
    *os << "<" << l.level << ">" << l.text;
}

// Drops the sequence numbers, which depend on what was logged before, so that the result compares
// with a plain list. A line still waiting for its newline is not included; it shows up in
// log_open_line instead.
std::vector<Line> lines_since(std::uint64_t mark)
{
    std::vector<Line> out;
    for (const emu::LogLine &l : emu::log_since(mark))
        out.push_back(Line{l.level, l.text});
    return out;
}

// printk through a function, so that each case is a list of plain strings.
void print(const char *text)
{
    kernel::printk("%s", text);
}

struct PrintkCase {
    const char *name;
    std::vector<const char *> calls;
    std::vector<Line> lines;
    // The text left without a newline after the last call; empty when no line is left open.
    std::string open_line;
};

void PrintTo(const PrintkCase &c, std::ostream *os)
{
    *os << c.name;
}

class Printk : public board_test::BootedBoard, public testing::WithParamInterface<PrintkCase>
{
};

TEST_P(Printk, MakesLinesWithLevels)
{
    const PrintkCase &c = GetParam();
    std::uint64_t mark = emu::log_mark();
    for (const char *text : c.calls)
        print(text);
    EXPECT_EQ(lines_since(mark), c.lines);
    EXPECT_EQ(emu::log_open_line(), c.open_line);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Printk,
    testing::Values(
        PrintkCase{"level_prefix", {"<3>failed\n"}, {{3, "failed"}}, ""},
        PrintkCase{"default_level_4", {"plain\n"}, {{4, "plain"}}, ""},
        PrintkCase{"every_line_of_a_call_gets_its_level", {"<6>a\nb\n"}, {{6, "a"}, {6, "b"}}, ""},
        PrintkCase{"a_prefix_inside_is_text", {"<6>a <3>b\n"}, {{6, "a <3>b"}}, ""},
        PrintkCase{"not_a_level", {"<8>x\n", "<x\n"}, {{4, "<8>x"}, {4, "<x"}}, ""},
        PrintkCase{"kern_default", {"<d>y\n"}, {{4, "y"}}, ""},
        PrintkCase{"continued_line", {"<6>tolm", " V:2", ".0\n"}, {{6, "tolm V:2.0"}}, ""},
        PrintkCase{
            "continuation_keeps_the_first_level", {"<2>abc", "<c>def\n"}, {{2, "abcdef"}}, ""},
        PrintkCase{"a_level_ends_the_open_line",
                   {"<2>failed.", "<2>next\n"},
                   {{2, "failed."}, {2, "next"}},
                   ""},
        PrintkCase{"kern_default_ends_the_open_line", {"<6>a", "<d>b\n"}, {{6, "a"}, {4, "b"}}, ""},
        PrintkCase{"open_line_waits", {"<1>no newline"}, {}, "no newline"},
        PrintkCase{"empty_lines", {"<5>\n\n"}, {{5, ""}, {5, ""}}, ""},
        PrintkCase{"nothing", {"", "<3>"}, {}, ""}),
    [](const testing::TestParamInfo<PrintkCase> &info) { return std::string(info.param.name); });

using PrintkBuffer = board_test::BootedBoard;

TEST_F(PrintkBuffer, LongMessagesAreCutAt1023Characters)
{
    std::uint64_t mark = emu::log_mark();
    std::string text(2000, 'x');
    kernel::printk("<6>%s\n", text.c_str());
    kernel::printk("<6>after\n");
    std::vector<Line> lines = lines_since(mark);
    // The newline was cut off with the rest: the next message's level ends the line.
    ASSERT_EQ(lines.size(), 2u);
    // The limit counts the level prefix: 1023 characters less the 3 of <6> leave 1020.
    EXPECT_EQ(lines[0].text, std::string(1020, 'x'));
    EXPECT_EQ(lines[1].text, "after");
}

TEST_F(PrintkBuffer, PrintkReturnsTheCharactersItPrinted)
{
    // The call's 7 characters, prefix and newline included, plus 3 for the level put before the
    // line make 10. The next call has no prefix but starts a line, so it gives 3 + 3 = 6.
    EXPECT_EQ(kernel::printk("<6>abc\n"), 10); // the text, with the level of its line
    EXPECT_EQ(kernel::printk("abc"), 6);
    EXPECT_EQ(kernel::printk("def\n"), 4); // continues the open line
}

TEST_F(PrintkBuffer, ReadsFromAMarkAndKeepsMarksValidAcrossAClear)
{
    kernel::printk("<6>one\n");
    std::uint64_t mark = emu::log_mark();
    kernel::printk("<6>two\n<6>three\n");
    // A level is read only at the start of a call, so the second <6> stays in the text and its
    // line takes level 6 from the first.
    EXPECT_EQ(lines_since(mark), (std::vector<Line>{{6, "two"}, {6, "<6>three"}}));
    EXPECT_EQ(lines_since(0).size(), 3u);
    emu::log_clear();
    EXPECT_TRUE(lines_since(0).empty());
    kernel::printk("<6>four\n");
    EXPECT_EQ(lines_since(mark), (std::vector<Line>{{6, "four"}}));
}

TEST_F(PrintkBuffer, OldLinesLeaveAFullBuffer)
{
    std::string text(1000, 'y');
    // Each message is a little over 1000 characters, so the 300 come to about 301000, more than
    // the buffer holds.
    for (int i = 0; i < 300; i++)
        kernel::printk("<6>%d %s\n", i, text.c_str());
    std::vector<emu::LogLine> kept = emu::log_since(0);
    ASSERT_FALSE(kept.empty());
    EXPECT_LT(kept.size(), 300u);
    EXPECT_EQ(kept.back().text.substr(0, 4), "299 ");
    EXPECT_GT(kept.front().seq, 0u);
}

// The buffer is the board's 32 KiB ring of bytes: 1,000 lines of 40 bytes each ("<6>", 36
// characters, the newline) leave the last 32768 of 40000, which begin 32 bytes into line 181.
TEST_F(PrintkBuffer, TheBufferIsARingOf32KiBThatCutsTheOldestLine)
{
    const std::uint64_t mark = emu::log_mark();
    emu::log_clear();
    for (int i = 1; i <= 1000; i++)
        kernel::printk("<6>line %04d %s\n", i, std::string(26, 'x').c_str());
    const std::string buffer = emu::log_buffer();
    ASSERT_EQ(buffer.size(), 32768u);
    EXPECT_EQ(buffer.substr(0, 8 + 13), "xxxxxxx\n<6>line 0182 ");
    EXPECT_EQ(buffer.substr(buffer.size() - 14), "xxxxxxxxxxxxx\n");

    // Line by line, only the lines whose text is all there.
    const std::vector<emu::LogLine> lines = emu::log_since(mark);
    ASSERT_EQ(lines.size(), 819u);
    EXPECT_EQ(lines.front().text.substr(0, 9), "line 0182");
    EXPECT_EQ(lines.front().seq, mark + 181);
}

// A clear leaves nothing to read; a line open across it goes on there without a level of its own.
TEST_F(PrintkBuffer, AClearLeavesOnlyWhatComesAfterIt)
{
    kernel::printk("<6>whole\n");
    kernel::printk("<5>open ");
    emu::log_clear();
    EXPECT_EQ(emu::log_buffer(), "");
    kernel::printk("ended\n");
    kernel::printk("<4>next\n");
    EXPECT_EQ(emu::log_buffer(), "ended\n<4>next\n");
    EXPECT_EQ(lines_since(0), (std::vector<Line>{{5, "ended"}, {4, "next"}}));
}

} // namespace
