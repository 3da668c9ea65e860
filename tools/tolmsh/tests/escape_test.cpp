/*
 * Tests the conversions between raw bytes and readable text: quoting with a length limit, decoding
 * typed backslash escapes, and the hex dump.
 */
#include <gtest/gtest.h>

#include "language/escape.h"

namespace tolmsh
{
namespace
{

struct QuoteCase {
    std::string data;
    size_t limit;
    std::string shown;
};

TEST(QuoteBytes, ShowsDataAsStraceDoes)
{
    // The limit counts bytes of data, not of shown text: ten bytes at limit 10 are whole, at limit
    // 4 they become "0123" and dots. Data holding a zero byte is built with its length, since a
    // plain literal would end there.
    const QuoteCase cases[] = {
        {"", 32, R"("")"},
        {"hello", 32, R"("hello")"},
        {"say \"hi\" \\ ok", 32, R"("say \"hi\" \\ ok")"},
        {"a\nb\tc\rd\fe\vf", 32, R"("a\nb\tc\rd\fe\vf")"},
        {std::string("\0x", 2), 32, R"("\0x")"},
        // A digit after an octal escape would be read as part of it: the escape takes three digits.
        {std::string("\0"
                     "1",
                     2),
         32, R"("\0001")"},
        {"\033[K\377", 32, R"("\33[K\377")"},
        {"0123456789", 10, R"("0123456789")"},
        {"0123456789", 4, R"("0123"...)"},
        {"abc", 0, R"(""...)"},
    };
    for (const QuoteCase &c : cases)
        EXPECT_EQ(quote_text(c.data, c.limit), c.shown) << "limit " << c.limit;
}

struct UnescapeCase {
    std::string typed;
    std::string bytes;
};

TEST(Unescape, DecodesEchoEscapes)
{
    // Octal 777 is 511, of which the low eight bits, 0xff, remain. Both \0101 and \101 give 'A'.
    // An unknown escape and a backslash at the very end stay as typed.
    const UnescapeCase cases[] = {
        {"plain", "plain"},           {R"(a\nb\tc\\d\"e)", "a\nb\tc\\d\"e"},
        {R"(\x41\x4a\x7)", "AJ\x07"}, {R"(\0101\101\0)", std::string("AA\0", 3)},
        {R"(\777)", "\xff"},          {R"(\q stays)", R"(\q stays)"},
        {R"(ends\)", R"(ends\)"},
    };
    for (const UnescapeCase &c : cases) {
        std::string out;
        EXPECT_TRUE(unescape(c.typed, out)) << c.typed;
        EXPECT_EQ(out, c.bytes) << c.typed;
    }
}

TEST(Unescape, RefusesHexEscapeWithoutDigits)
{
    // Unlike an unknown letter, \x without a hex digit fails, whether another character or the end
    // follows.
    std::string out;
    EXPECT_FALSE(unescape(R"(\xg)", out));
    EXPECT_FALSE(unescape(R"(abc\x)", out));
}

TEST(HexDump, ShowsSixteenBytesALineWithTheirText)
{
    // The text is 17 bytes long, one more than a row holds, so 'Z' lands alone in a second row at
    // offset 00010, which is 16 in hex. The unprintable bytes show as dots.
    std::string data = "hello, world!\n\x01\x02Z";
    EXPECT_EQ(hex_dump(reinterpret_cast<const uint8_t *>(data.data()), data.size()),
              " | 00000  68 65 6c 6c 6f 2c 20 77 6f 72 6c 64 21 0a 01 02  hello, world!... |\n"
              " | 00010  5a                                               Z                |\n");
    EXPECT_EQ(hex_dump(nullptr, 0), "");
}

} // namespace
} // namespace tolmsh
