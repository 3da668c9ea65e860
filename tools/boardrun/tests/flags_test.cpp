/*
 * Checks the translation between names and the board's numbers for open flags, poll events and
 * ioctl commands. Most cases parse a text and then print the value again, which shows where the
 * two directions differ: aliases, order, and bits without a name.
 */
#include <gtest/gtest.h>

#include <string>

#include "pieces.h"

namespace
{

// The board's (MIPS) values by name, and back.
TEST(Flags, OpenFlagsByNameAndBack)
{
    uint32_t flags = 0;
    ASSERT_TRUE(parse_open_flags("O_RDWR|O_NONBLOCK|O_CREAT", &flags));
    EXPECT_EQ(flags, 0x2u | 0x80u | 0x100u);
    EXPECT_STREQ(open_flags_string(flags), "O_RDWR|O_NONBLOCK|O_CREAT");
    // A plain number is accepted too; 3 sets both access mode bits and so prints as the mask's
    // name.
    ASSERT_TRUE(parse_open_flags("3", &flags));
    EXPECT_STREQ(open_flags_string(flags), "O_ACCMODE");
    // Bits without a name are gathered in hex at the end.
    EXPECT_STREQ(open_flags_string(0x4000 | 0x1), "O_WRONLY|0x4000");
    EXPECT_FALSE(parse_open_flags("O_RDWR|O_BOGUS", &flags));
    EXPECT_FALSE(parse_open_flags("", &flags));
}

TEST(Flags, PollEventsByNameAndBack)
{
    uint32_t events = 0;
    // POLLWRNORM has the same value as POLLOUT on MIPS, so it comes back under that name, and the
    // output does not follow the order of the input.
    ASSERT_TRUE(parse_poll_events("POLLIN|POLLWRNORM|POLLPRI", &events));
    EXPECT_STREQ(poll_events_string(events), "POLLIN|POLLPRI|POLLOUT");
    EXPECT_STREQ(poll_events_string(0), "0");
    EXPECT_STREQ(poll_events_string(0x18 | 0x8000), "POLLERR|POLLHUP|0x8000");
}

TEST(Flags, IoctlCommandsByNameOrInTheBoardsEncoding)
{
    uint32_t cmd = 0;
    ASSERT_TRUE(parse_ioctl_cmd("FIONBIO", &cmd));
    EXPECT_EQ(cmd, 0x667eu);
    EXPECT_STREQ(ioctl_cmd_string(cmd), "FIONBIO");
    // The direction sits in the top three bits, where MIPS gives "none" the value 1: 0x20007001 is
    // 1 << 29, type 0x70, number 1, size 0.
    EXPECT_STREQ(ioctl_cmd_string(0x20007001), "_IOC(_IOC_NONE, 0x70, 0x1, 0)");
    EXPECT_STREQ(ioctl_cmd_string(0xc0647401), "_IOC(_IOC_READ|_IOC_WRITE, 0x74, 0x1, 0x64)");
    // With no direction bit set the value is no _IOC code, and it is printed as plain hex.
    EXPECT_STREQ(ioctl_cmd_string(0x00001234), "0x1234");
}

} // namespace
