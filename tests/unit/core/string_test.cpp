/*
 * Calls the kernel's string routines with a kernel:: qualifier, so the C library's functions of
 * the same names are never the ones tested, and compares results and buffer contents with tables.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "linux/string.h"

// The kernel's string routines (linked under their own names, not the C library's).

namespace
{

// Reduces a comparison to -1, 0 or 1, as only its sign matters.
int sign(int v)
{
    return (v > 0) - (v < 0);
}

TEST(KernelStrings, CompareAsUnsignedCharactersUpToTheLimit)
{
    struct Case {
        const char *a, *b;
        size_t n;
        int cmp, ncmp;
    };
    // n applies to strncmp alone. "\xff" ranks above "a" because 255 is compared with 97; as a
    // signed char it would be -1. With n = 0 nothing is compared and the result is 0.
    const Case cases[] = {
        {"abc", "abc", 3, 0, 0},  {"abc", "abd", 2, -1, 0}, {"abd", "abc", 3, 1, 1},
        {"ab", "abc", 3, -1, -1}, {"", "", 1, 0, 0},        {"\xff", "a", 1, 1, 1},
        {"abc", "xyz", 0, -1, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sign(kernel::strcmp(c.a, c.b)), c.cmp) << c.a << " " << c.b;
        EXPECT_EQ(sign(kernel::strncmp(c.a, c.b, c.n)), c.ncmp) << c.a << " " << c.b << " " << c.n;
    }
}

TEST(KernelStrings, BoundedCopiesCutTerminateOrPadAsTheKernelDoes)
{
    struct Case {
        const char *src;
        size_t size;
        std::string copied;
        size_t result;
    };
    // strlcpy returns the length of the source, not of the copy. "tolm" with size 4 leaves "tol"
    // and returns 4; a result not below the size means the text was cut.
    const Case cases[] = {
        {"tolm", 8, "tolm", 4}, {"tolm", 4, "tol", 4}, {"tolm", 1, "", 4}, {"", 4, "", 0}};
    for (const Case &c : cases) {
        char buf[8];
        std::memset(buf, 'Z', sizeof buf);
        EXPECT_EQ(kernel::strlcpy(buf, c.src, c.size), c.result) << c.src << " " << c.size;
        EXPECT_EQ(std::string(buf), c.copied) << c.src << " " << c.size;
    }
    char untouched = 'Z';
    // With size 0 not even a terminator is written.
    EXPECT_EQ(kernel::strlcpy(&untouched, "abc", 0), 3u);
    EXPECT_EQ(untouched, 'Z');

    char padded[6];
    std::memset(padded, 'Z', sizeof padded);
    kernel::strncpy(padded, "ab", 5);
    EXPECT_EQ(std::string(padded, 6), std::string("ab\0\0\0Z", 6));
    kernel::strncpy(padded, "abcdefgh", 5);
    EXPECT_EQ(std::string(padded, 6), "abcdeZ"); // unterminated, as the kernel leaves it
}

TEST(KernelStrings, AppendAndMeasureWithinTheirBounds)
{
    char buf[32] = "driver/";
    EXPECT_EQ(kernel::strcat(buf, "tolm"), buf);
    EXPECT_STREQ(buf, "driver/tolm");
    kernel::strncat(buf, "Xyz", 1);
    EXPECT_STREQ(buf, "driver/tolmX");
    // 12 characters are present and 30 are to be added, so the result is 42, while the buffer
    // keeps 31 and a terminator.
    EXPECT_EQ(kernel::strlcat(buf, "123456789012345678901234567890", sizeof buf), 42u);
    EXPECT_EQ(kernel::strlen(buf), 31u);
    EXPECT_EQ(kernel::strnlen(buf, 5), 5u);
    EXPECT_EQ(kernel::strnlen("ab", 5), 2u);
}

TEST(KernelStrings, StrchrFindsTheFirstMatchOrTheTerminator)
{
    const char *s = "a:b:c";
    EXPECT_EQ(kernel::strchr(s, ':'), s + 1);
    EXPECT_EQ(kernel::strchr(s, '\0'), s + 5);
    EXPECT_EQ(kernel::strchr(s, 'x'), nullptr);
}

} // namespace
