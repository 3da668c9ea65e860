/*
 * Checks the kernel's own number and string formatting, and its parsing of numbers, against tables
 * of exact results. Each formatting case carries a callable that makes the call with its
 * arguments; the Formats test runs it and compares both the text and the returned length. Several
 * expectations differ from the C library on purpose: "%.0d" of 0 prints "0" and "%#x" of 0 prints
 * "0x0". Separate tests cover buffers too small for the text, and simple_strtoul and
 * simple_strtol.
 */
#include <cctype>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "linux/kernel.h"

// The kernel's formatting rules, as modules see them through snprintf and friends.

namespace
{

// Arguments of different types cannot share a table column, so print hides them behind one
// signature and format is kept only for names and messages.
struct FormatCase {
    const char *format;
    std::string expected;
    std::function<int(char *, size_t)> print;
};

// Through vsnprintf, so that the compiler cannot fold the call with the C library's rules.
__attribute__((format(printf, 3, 4))) int format(char *buf, size_t size, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int n = kernel::vsnprintf(buf, size, fmt, args);
    va_end(args);
    return n;
}

// The lambda captures nothing, so the arguments must be constants or expressions that need no
// local variable; they are evaluated when the test runs. At least one argument is required,
// because an empty __VA_ARGS__ would leave a trailing comma in the call.
#define CASE(expected, fmt, ...)                                                                   \
    FormatCase                                                                                     \
    {                                                                                              \
        fmt, expected, [](char *buf, size_t size) { return format(buf, size, fmt, __VA_ARGS__); }  \
    }

// For formats the compiler would reject: the kernel's answer to them is part of its rules.
int format_unchecked(char *buf, size_t size, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int n = kernel::vsnprintf(buf, size, fmt, args);
    va_end(args);
    return n;
}

// Same shape as CASE, but the call has no format attribute and so is not checked by the compiler.
// A format that takes no argument, such as "x%", still passes a dummy 0.
#define UNCHECKED(expected, fmt, ...)                                                              \
    FormatCase                                                                                     \
    {                                                                                              \
        fmt, expected,                                                                             \
            [](char *buf, size_t size) { return format_unchecked(buf, size, fmt, __VA_ARGS__); }   \
    }

std::string hex_pointer(const char *digits)
{
    // %p pads to the pointer's width: 8 digits on the board, 16 on a 64-bit host.
    std::string s(digits);
    // "ff" becomes 000000ff with 4-byte pointers and gets 14 zeros with 8-byte ones. The digits
    // must not outnumber the width, or the unsigned subtraction would wrap.
    return std::string(2 * sizeof(void *) - s.size(), '0') + s;
}

void PrintTo(const FormatCase &c, std::ostream *os)
{
    *os << '"' << c.format << '"';
}

// "%5.3d" -> "_5_3d_12": the format's letters and digits, and the case's place for uniqueness.
std::string case_name(const testing::TestParamInfo<FormatCase> &info)
{
    // gtest accepts only letters, digits and underscores in these names and wants them unique.
    // "%d" occurs several times in one table, hence the index at the end.
    std::string name;
    for (const char *p = info.param.format; *p; p++)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name + "_" + std::to_string(info.index);
}

class Formats : public testing::TestWithParam<FormatCase>
{
};

TEST_P(Formats, PrintAsTheKernelDoes)
{
    // The buffer is larger than any expected text, so nothing is cut here and the returned length
    // must equal the length of the text.
    const FormatCase &c = GetParam();
    char buf[128];
    int n = c.print(buf, sizeof buf);
    EXPECT_EQ(std::string(buf), c.expected) << c.format;
    EXPECT_EQ(n, static_cast<int>(c.expected.size())) << c.format;
}

// The length modifiers narrow the value before printing: "%hhu" of 300 gives 300 - 256 = 44, and
// "%hd" of 0xffff gives -1. A negative width passed for '*' means left alignment in the same
// width, so -5 prints "12" and three spaces.
INSTANTIATE_TEST_SUITE_P(
    Integers, Formats,
    testing::Values(CASE("42", "%d", 42), CASE("-42", "%i", -42), CASE("   42", "%5d", 42),
                    CASE("42   |", "%-5d|", 42), CASE("00042", "%05d", 42),
                    CASE("-0042", "%05d", -42), CASE("+42", "%+d", 42), CASE(" 42", "% d", 42),
                    CASE("-2147483648", "%d", INT_MIN), CASE("4294967295", "%u", ~0u),
                    CASE("100", "%2d", 100), CASE("007", "%.3u", 7u), CASE("  007", "%5.3d", 7),
                    CASE("0A", "%.2X", 10u), CASE("ff", "%x", 255u), CASE("FF", "%X", 255u),
                    CASE("0xff", "%#x", 255u), CASE("0XFF", "%#X", 255u), CASE("017", "%#o", 15u),
                    CASE("17", "%o", 15u), CASE("  5", "%3d", 5), CASE("-1", "%hd", 0xffff),
                    CASE("65535", "%hu", 0xffffu), CASE("-1", "%hhd", 0xff),
                    CASE("44", "%hhu", 300u),
                    CASE("-9223372036854775808", "%lld", static_cast<long long>(1ULL << 63)),
                    CASE("18446744073709551615", "%llu", ~0ULL), CASE("123", "%ld", 123L),
                    CASE("4000000000", "%lu", 4000000000UL), CASE("7", "%zu", sizeof(char[7])),
                    CASE("-3", "%zd", static_cast<ssize_t>(-3)), CASE("   12", "%*d", 5, 12),
                    CASE("12   |", "%*d|", -5, 12), CASE("00012", "%.*d", 5, 12)),
    case_name);

// Where the kernel differs from the C library.
INSTANTIATE_TEST_SUITE_P(KernelRules, Formats,
                         testing::Values(CASE("0", "%.0d", 0), UNCHECKED("00000005", "%08.3d", 5),
                                         CASE("00", "%#o", 0u), CASE("0x0", "%#x", 0u),
                                         UNCHECKED("%q", "%q", 1), UNCHECKED("%q", "%-5q", 1),
                                         UNCHECKED("x%", "x%", 0), CASE("50%", "%d%%", 50)),
                         case_name);

// Precision cuts the string before the width pads it, so "%5.2s" of "abc" is three spaces and
// "ab". The 0 flag pads strings with spaces. A very low address such as 16 is printed as "(null)"
// and not read.
INSTANTIATE_TEST_SUITE_P(CharsAndStrings, Formats,
                         testing::Values(CASE("x", "%c", 'x'), CASE("  x", "%3c", 'x'),
                                         CASE("x  |", "%-3c|", 'x'), CASE("abc", "%s", "abc"),
                                         CASE("  abc", "%5s", "abc"),
                                         CASE("abc  |", "%-5s|", "abc"), CASE("ab", "%.2s", "abc"),
                                         CASE("   ab", "%5.2s", "abc"),
                                         UNCHECKED("(null)", "%s", static_cast<char *>(nullptr)),
                                         CASE("(null)", "%s", reinterpret_cast<char *>(16)),
                                         UNCHECKED("  abc", "%05s", "abc"), CASE("", "%s", "")),
                         case_name);

// Unlike "%s", "%p" prints a low address such as 0x10 as a number, and only a null pointer becomes
// "(null)", without padding. An 'S' after "%p" is swallowed and the plain address printed. An
// explicit width replaces the default one and pads with spaces, not zeros.
INSTANTIATE_TEST_SUITE_P(
    Pointers, Formats,
    testing::Values(CASE(hex_pointer("1234abcd"), "%p", reinterpret_cast<void *>(0x1234abcd)),
                    CASE(hex_pointer("10"), "%p", reinterpret_cast<void *>(0x10)),
                    CASE("(null)", "%p", static_cast<void *>(nullptr)),
                    CASE(hex_pointer("ff") + ":tolm_open()", "%p:%s()",
                         reinterpret_cast<void *>(0xff), "tolm_open"),
                    CASE(hex_pointer("ff") + "|", "%pS|", reinterpret_cast<void *>(0xff)),
                    CASE("      ff", "%8p", reinterpret_cast<void *>(0xff))),
    case_name);

TEST(Vsnprintf, CutsToTheBufferAndReturnsTheFullLength)
{
    struct Case {
        size_t size;
        std::string written;
    };
    // The size includes the terminator: 6 leaves room for "abc45", and 7 is the first that holds
    // all six characters. The return value is 6 in every row.
    const Case cases[] = {{1, ""}, {4, "abc"}, {6, "abc45"}, {7, "abc456"}, {64, "abc456"}};
    for (const Case &c : cases) {
        // One byte longer than the largest size, so that buf[c.size] exists as a guard byte even
        // for 64.
        char buf[65];
        std::memset(buf, 'Z', sizeof buf);
        EXPECT_EQ(format(buf, c.size, "%s%d", "abc", 456), 6) << c.size;
        EXPECT_EQ(std::string(buf), c.written) << c.size;
        EXPECT_EQ(buf[c.size], 'Z') << "wrote past the buffer of " << c.size;
    }
}

TEST(Vsnprintf, SizeZeroWritesNothing)
{
    char buf[4] = {'Z', 'Z', 'Z', 'Z'};
    // With size 0 not even a terminator is written, yet the full length of 5 is returned. This
    // lets a caller measure a text first.
    EXPECT_EQ(format(buf, 0, "%d", 12345), 5);
    EXPECT_EQ(buf[0], 'Z');
    EXPECT_EQ(kernel::scnprintf(buf, 0, "%d", 12345), 0);
    EXPECT_EQ(buf[0], 'Z');
}

TEST(Vsnprintf, ScnprintfReturnsWhatWasWritten)
{
    char buf[4];
    // Where snprintf would return 6, this returns the 3 characters that fit before the terminator.
    EXPECT_EQ(kernel::scnprintf(buf, sizeof buf, "%s", "abcdef"), 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(kernel::scnprintf(buf, sizeof buf, "%s", "ab"), 2);
}

TEST(Vsnprintf, SprintfWritesEverything)
{
    char buf[64];
    // No size is passed, so the caller must provide a buffer large enough for the whole text.
    EXPECT_EQ(kernel::sprintf(buf, "<%d>%s:%u", 2, "tolm", 7u), 9);
    EXPECT_STREQ(buf, "<2>tolm:7");
}

TEST(SimpleStrtoul, ReadsTheKernelsBases)
{
    struct Case {
        const char *text;
        unsigned int base;
        unsigned long value;
        size_t used;
    };
    // Base 0 picks the base from the prefix, so "019" is octal and stops at the 9 with value 1
    // after two characters. "0x" without a digit counts only its 0 in base 0, while "0xg" in base
    // 16 has its prefix consumed. Leading blanks are not skipped: " 1" gives 0 with nothing used.
    const Case cases[] = {
        {"123", 10, 123, 3}, {"123", 0, 123, 3},   {"0x1f", 0, 31, 4}, {"0X1F", 16, 31, 4},
        {"1f", 16, 31, 2},   {"017", 0, 15, 3},    {"019", 0, 1, 2},   {"0", 0, 0, 1},
        {"0x", 0, 0, 1},     {"12abc", 10, 12, 2}, {"", 10, 0, 0},     {" 1", 10, 0, 0},
        {"777", 8, 511, 3},  {"0xg", 16, 0, 2},
    };
    for (const Case &c : cases) {
        char *end = nullptr;
        EXPECT_EQ(kernel::simple_strtoul(c.text, &end, c.base), c.value)
            << c.text << " base " << c.base;
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.used) << c.text << " base " << c.base;
    }
    EXPECT_EQ(kernel::simple_strtol("-42", nullptr, 10), -42);
    // The sign is taken off before the base is detected, so the 0x prefix still selects base 16.
    // These calls also show that a null end pointer is accepted.
    EXPECT_EQ(kernel::simple_strtol("-0x10", nullptr, 0), -16);
}

} // namespace
