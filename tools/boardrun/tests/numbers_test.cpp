/*
 * Checks the integer parser with a table of accepted and refused words, and then its 32-bit form.
 * The table covers the bases, both ends of the ranges, and malformed words, along with what
 * happens to the result when parsing fails.
 */
#include <gtest/gtest.h>

#include "pieces.h"

namespace
{

// One call of parse_integer: the word, the range allowed, and the outcome expected; value counts
// only when ok is true.
struct Case {
    const char *text;
    long long min, max;
    bool ok;
    long long value;
};

// As strtoll reads with base 0, the whole word, in the range asked for.
TEST(Numbers, ParseIntegerTakesTheWholeWordInRange)
{
    // A leading 0 means octal, so "010" is 8 while "08" is refused at its second digit. The last
    // row is too large even for a long long and must fail, not wrap.
    const Case cases[] = {
        {"42", 0, 100, true, 42},
        {"-3", -10, 10, true, -3},
        {"+7", 0, 10, true, 7},
        {"0x1c", 0, 0xffff, true, 0x1c},
        {"0XFF", 0, 0xffff, true, 255},
        {"010", 0, 100, true, 8},
        {"0", 0, 0, true, 0},
        {"4294967295", -2147483648LL, 4294967295LL, true, 4294967295LL},
        {"4294967296", -2147483648LL, 4294967295LL, false, 0},
        {"101", 0, 100, false, 0},
        {"-1", 0, 100, false, 0},
        {"08", 0, 100, false, 0},
        {"0x", 0, 100, false, 0},
        {"12abc", 0, 100, false, 0},
        {"", 0, 100, false, 0},
        {"-", 0, 100, false, 0},
        {" 1", 0, 100, false, 0},
        {"99999999999999999999999", 0, 100, false, 0},
    };
    for (const Case &c : cases) {
        // -99 marks an untouched result: a refused word must leave the caller's variable as it
        // was.
        long long v = -99;
        EXPECT_EQ(parse_integer(c.text, &v, c.min, c.max), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : -99) << c.text;
    }
}

TEST(Numbers, ParseU32TakesSignedAndUnsigned)
{
    uint32_t v = 0;
    // A 32-bit argument may be written signed or unsigned, so -1 and 0xffffffff give the same
    // bits; 0x100000000 is one past the top.
    EXPECT_TRUE(parse_u32("-1", &v));
    EXPECT_EQ(v, 0xffffffffu);
    EXPECT_TRUE(parse_u32("0x80000001", &v));
    EXPECT_EQ(v, 0x80000001u);
    EXPECT_FALSE(parse_u32("0x100000000", &v));
}

} // namespace
