/*
 * Drives the line editor with raw key bytes, without a terminal, and checks the text, the cursor
 * and the outcome it reports. Keys go in one byte at a time, so an escape sequence spans several
 * feed() calls and the buffer must remember how far into it it is. The history belongs to the
 * test, and editing a recalled entry must not change it.
 */
#include <gtest/gtest.h>

#include "terminal/line_buffer.h"

namespace tolmsh
{
namespace
{

struct EditCase {
    const char *what;
    std::string keys;
    std::string text;
    size_t cursor;
};

// Feeds every key; returns the last key's outcome.
LineBuffer::Key type(LineBuffer &b, const std::string &keys)
{
    // For an arrow key this ends as the outcome of the byte that completes the sequence; no keys
    // at all give Unchanged.
    LineBuffer::Key last = LineBuffer::Key::Unchanged;
    for (char k : keys)
        last = b.feed(k);
    return last;
}

TEST(LineBuffer, EditsWithShellKeys)
{
    // In the ^U case the cursor steps back from 7 to 5, and the five characters before it go,
    // leaving "ef" with the cursor at 0. ^W skips the blanks before the cursor, then removes the
    // word. Some literals are split because a hex escape would take a following letter such as a
    // or b as another digit.
    const EditCase cases[] = {
        {"typing", "cat x", "cat x", 5},
        {"backspace", "cat xy\x7f", "cat x", 5},
        {"backspace at start", "\x7f", "", 0},
        {"left arrow then insert", "ct\033[Da", "cat", 2},
        {"home and end keys", "at\033[Hc\033[F!", "cat!", 4},
        {"^A ^E",
         "bc\x01"
         "a\x05"
         "d",
         "abcd", 4},
        {"^B ^F",
         "ac\x02"
         "b\x06",
         "abc", 3},
        {"delete key", "abc\x01\033[3~", "bc", 0},
        {"^D deletes under the cursor", "abc\x02\x04", "ab", 2},
        {"^K kills to the end", "abcdef\x02\x02\x02\x0b", "abc", 3},
        {"^U kills to the start", "abc def\x02\x02\x15", "ef", 0},
        {"^W kills the word before", "cat /proc/x  \x17", "cat ", 4},
        {"meta-b and meta-f move by words", "one two three\033b\033b\033fX", "one twoX three", 8},
        {"tab is a space", "a\tb", "a b", 3},
        {"other controls are ignored",
         "a\x07\x0e"
         "b",
         "ab", 2},
        {"unknown escapes are ignored", "a\033[15~b", "ab", 2},
        {"right arrow stops at the end", "ab\033[C\033[C", "ab", 2},
    };
    std::vector<std::string> history;
    for (const EditCase &c : cases) {
        LineBuffer b(history);
        type(b, c.keys);
        EXPECT_EQ(b.text(), c.text) << c.what;
        EXPECT_EQ(b.cursor(), c.cursor) << c.what;
    }
}

TEST(LineBuffer, ReportsEnterEndOfFileInterruptAndClearScreen)
{
    std::vector<std::string> history;
    LineBuffer b(history);
    EXPECT_EQ(type(b, "ls\r"), LineBuffer::Key::Enter);
    // Enter leaves the text in place, so the caller can still read the line.
    EXPECT_EQ(b.text(), "ls");
    EXPECT_EQ(LineBuffer(history).feed('\n'), LineBuffer::Key::Enter);
    EXPECT_EQ(LineBuffer(history).feed('\x04'), LineBuffer::Key::EndOfFile);
    EXPECT_EQ(LineBuffer(history).feed('\x03'), LineBuffer::Key::Interrupt);
    EXPECT_EQ(LineBuffer(history).feed('\x0c'), LineBuffer::Key::ClearScreen);
    LineBuffer typed(history);
    EXPECT_NE(type(typed, "x\x04"), LineBuffer::Key::EndOfFile); // only on an empty line
}

TEST(LineBuffer, RecallsHistoryAndKeepsTheTypedLine)
{
    std::vector<std::string> history = {"first", "second"};
    LineBuffer b(history);
    type(b, "new");
    type(b, "\033[A");
    EXPECT_EQ(b.text(), "second");
    EXPECT_EQ(b.cursor(), 6u);
    type(b, "\x10");
    EXPECT_EQ(b.text(), "first");
    EXPECT_EQ(type(b, "\033[A"), LineBuffer::Key::Unchanged); // nothing older
    EXPECT_EQ(b.text(), "first");
    // Two steps down from "first" pass "second" and reach the unfinished line, which the buffer
    // kept during the recall.
    type(b, "\033[B\033[B");
    EXPECT_EQ(b.text(), "new");
    EXPECT_EQ(type(b, "\x0e"), LineBuffer::Key::Unchanged); // nothing newer
    // An entry edited after recall is the line entered; the history itself stays.
    type(b, "\033[A!");
    EXPECT_EQ(b.text(), "second!");
    EXPECT_EQ(history[1], "second");
}

} // namespace
} // namespace tolmsh
