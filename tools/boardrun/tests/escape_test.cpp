/*
 * Checks the byte-level text helpers: quoting data in strace's style, decoding backslash escapes,
 * and hex dumps. The helpers append to a struct text, which quote and decoded turn into a
 * std::string by length, so that zero bytes take part in the comparison.
 */
#include <gtest/gtest.h>

#include <string>

#include "pieces.h"

namespace
{

std::string quote(const std::string &bytes, size_t limit)
{
    struct text t = text_new();
    quote_bytes(&t, reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), limit);
    return std::string(t.s, t.len);
}

TEST(Escape, QuoteAsStraceShowsData)
{
    // The zero byte becomes \000 because a digit follows it: \0 and then 7 would read back as \07.
    // The \1 before it stays short, as a backslash follows.
    EXPECT_EQ(quote(std::string("tab\tquote\"nl\n\x01\0"
                                "7",
                                16),
                    32),
              "\"tab\\tquote\\\"nl\\n\\1\\0007\"");
    EXPECT_EQ(quote("\\\r\f\v\x7f\xff", 32), "\"\\\\\\r\\f\\v\\177\\377\"");
    // The limit counts input bytes, not output characters, and the dots stand outside the closing
    // quote.
    EXPECT_EQ(quote("0123456789", 4), "\"0123\"...");
    EXPECT_EQ(quote("", 4), "\"\"");
}

std::string decoded(const char *in, bool *ok)
{
    struct text t = text_new();
    *ok = unescape(in, &t);
    return std::string(t.s, t.len);
}

TEST(Escape, UnescapeDecodesEchoAndCEscapes)
{
    bool ok = false;
    // \x takes at most two hex digits, so \x4a2 is 'J' and then a plain '2'.
    EXPECT_EQ(decoded("a\\tb\\n\\x41\\x4a2", &ok), "a\tb\nAJ2");
    EXPECT_TRUE(ok);
    // Both \0101 and \101 give 'A'. The unknown \q and the backslash at the end stay as they are,
    // without an error.
    EXPECT_EQ(decoded("\\0101\\101\\0\\e\\q\\", &ok), std::string("AA\0\033\\q\\", 7));
    EXPECT_TRUE(ok);
    decoded("\\xg", &ok);
    EXPECT_FALSE(ok);
}

TEST(Escape, HexDumpLinesOfSixteen)
{
    struct text t = text_new();
    const uint8_t data[] = "tab\tquote\"nl\n\x01\x00"
                           "7abc";
    // The 20th byte is the literal's own NUL, shown as 00 and as a dot.
    hex_dump(&t, data, 20);
    EXPECT_EQ(std::string(t.s, t.len),
              " | 00000  74 61 62 09 71 75 6f 74 65 22 6e 6c 0a 01 00 37  tab.quote\"nl...7 |\n"
              " | 00010  61 62 63 00                                      abc.             |\n");
}

} // namespace
