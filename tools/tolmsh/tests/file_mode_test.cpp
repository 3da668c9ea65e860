/*
 * Tests file modes in both directions: chmod-style text applied to a base mode, and a mode shown
 * as ls prints it.
 */
#include <gtest/gtest.h>

#include "commands/file_mode.h"

namespace tolmsh
{
namespace
{

TEST(FileMode, OctalAndSymbolicAsChmodReadsThem)
{
    // Symbolic clauses apply from left to right: "u+x,a-r" takes 0644 to 0744 and then to 0300.
    // "g=u" copies the owner's bits, so 0640 becomes 0660.
    const struct {
        const char *text;
        unsigned base, mode;
    } cases[] = {
        {"644", 0666, 0644}, // octal, not a C literal (which would be 01204)
        {"0644", 0666, 0644}, {"4755", 0666, 04755},      {"7777", 0, 07777},
        {"0", 0666, 0},       {"u=rw,go=r", 0666, 0644},  {"a+x", 0644, 0755},
        {"go-w", 0666, 0644}, {"+t", 0666, 01666},        {"u+s,g+s", 0755, 06755},
        {"o=", 0666, 0660},   {"g=u", 0640, 0660},        {"u+x,a-r", 0644, 0300},
        {"a+X", 0644, 0644}, // execute only where some is set already
        {"a+X", 0744, 0755},  {"u=rwx,g=rx,o=", 0, 0750}, {"u-w+x", 0644, 0544},
    };
    for (const auto &c : cases) {
        unsigned mode = 0xdead;
        ASSERT_TRUE(parse_file_mode(c.text, c.base, mode)) << c.text;
        EXPECT_EQ(mode, c.mode) << c.text;
    }
    for (const char *bad : {"", "8", "0789", "17777", "u", "u+q", "rw", "u=rw,", ",u=r", "x+r"}) {
        // The marker must survive, which shows that a refused text leaves the caller's mode
        // untouched.
        unsigned mode = 0xdead;
        EXPECT_FALSE(parse_file_mode(bad, 0666, mode)) << bad;
        EXPECT_EQ(mode, 0xdeadu) << bad;
    }
}

TEST(FileMode, LsShowsTheSpecialBitsInTheExecutePlaces)
{
    // A small letter means that the execute bit is set too: 022710 shows 's' for the group, 022700
    // shows 'S'. The sticky bit does the same with 't' and 'T'.
    const struct {
        unsigned mode;
        const char *shown;
    } cases[] = {
        {020644, "crw-r--r--"}, {040755, "drwxr-xr-x"}, {0100600, "-rw-------"},
        {024755, "crwsr-xr-x"}, {024644, "crwSr--r--"}, {022710, "crwx--s---"},
        {022700, "crwx--S---"}, {041777, "drwxrwxrwt"}, {041666, "drw-rw-rwT"},
        {027777, "crwsrwsrwt"}, {010600, "prw-------"}, {060660, "brw-rw----"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mode_string(c.mode), c.shown) << std::oct << c.mode;
}

} // namespace
} // namespace tolmsh
