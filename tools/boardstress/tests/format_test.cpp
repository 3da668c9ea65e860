#include <gtest/gtest.h>

#include <string>

extern "C" {
#include "format.h"
}

namespace
{

template <typename... Args>
std::string formatted(const char *fmt, Args... args)
{
    char buf[128];
    size_t n = format(buf, sizeof buf, fmt, args...);
    EXPECT_EQ(n, std::string(buf).size());
    return buf;
}

// Each conversion with its flags, widths and lengths, as the stress's lines and its writes to the
// stand-ins use them.
TEST(Format, ConversionsFlagsAndWidths)
{
    EXPECT_EQ(formatted("%d %i", -5, 42), "-5 42");
    EXPECT_EQ(formatted("%ld", -2147483647L - 1), "-2147483648");
    EXPECT_EQ(formatted("%lld %llu", -9000000000LL, 18446744073709551615ULL),
              "-9000000000 18446744073709551615");
    EXPECT_EQ(formatted("%u %x %o", 4294967295U, 0xdeadbeefU, 8U), "4294967295 deadbeef 10");
    EXPECT_EQ(formatted("%#x %#x %#o %#o", 0x2aU, 0U, 0644U, 0U), "0x2a 0 0644 0");
    EXPECT_EQ(formatted("%-19s|%8s|%2u", "tolm", "15721", 1U), "tolm               |   15721| 1");
    EXPECT_EQ(formatted("%5d %c", 797, 'D'), "  797 D");
    EXPECT_EQ(formatted("%05zx %02x", (size_t)0x10, 7U), "00010 07");
    EXPECT_EQ(formatted("%05d", -42), "-0042");
    EXPECT_EQ(formatted("%*s|", 4, "ab"), "  ab|");
    EXPECT_EQ(formatted("%s %% %c", "a", 0x41), "a % A");
}

TEST(Format, CutsAtTheBufferAndTellsTheWholeLength)
{
    char buf[5];
    EXPECT_EQ(format(buf, sizeof buf, "%s-%d", "abcdef", 12), 9u);
    EXPECT_STREQ(buf, "abcd");
}

} // namespace
