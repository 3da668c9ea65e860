/*
 * Checks the conversions between text and number for open flags, poll events and ioctl commands.
 * Each typed text is parsed, the number compared, and that same number printed back. What is shown
 * can differ from what was typed, since aliases and raw numbers come back in one fixed spelling.
 */
#include <gtest/gtest.h>

#include "commands/flags.h"

namespace tolmsh
{
namespace
{

struct FlagCase {
    std::string typed;
    uint32_t value;
    std::string shown;
};

TEST(OpenFlags, AreReadAndShownByNameWithTheBoardsValues)
{
    // The low two bits are one access mode, not two flags: 3 is O_ACCMODE, and O_NDELAY alone
    // leaves mode 0, shown as O_RDONLY. A bit without a name stays as hex.
    const FlagCase cases[] = {
        {"O_RDONLY", 0, "O_RDONLY"},
        {"O_WRONLY", 1, "O_WRONLY"},
        {"O_RDWR|O_NONBLOCK", 0x82, "O_RDWR|O_NONBLOCK"},
        {"O_NDELAY", 0x80, "O_RDONLY|O_NONBLOCK"},
        {"3", 3, "O_ACCMODE"},
        {"O_WRONLY|O_CREAT|O_TRUNC|O_APPEND", 0x309, "O_WRONLY|O_APPEND|O_CREAT|O_TRUNC"},
        {"O_RDONLY|0x10000", 0x10000, "O_RDONLY|0x10000"},
    };
    for (const FlagCase &c : cases) {
        // No case expects this start value, so a parser that returns true without storing anything
        // fails even where 0 is right.
        uint32_t v = 0xdead;
        ASSERT_TRUE(parse_open_flags(c.typed, v)) << c.typed;
        EXPECT_EQ(v, c.value) << c.typed;
        EXPECT_EQ(open_flags_string(v), c.shown) << c.typed;
    }
    uint32_t v;
    // One unknown name refuses the whole text, and so does an empty part after a bar.
    EXPECT_FALSE(parse_open_flags("O_RDONLY|O_BOGUS", v));
    EXPECT_FALSE(parse_open_flags("O_RDONLY|", v));
    EXPECT_FALSE(parse_open_flags("", v));
}

TEST(PollEvents, AreReadAndShownByNameWithTheBoardsBits)
{
    // POLLWRNORM shares bit 0x4 with POLLOUT, which is the name shown; 0x45 is 0x40 + 0x4 + 0x1.
    const FlagCase cases[] = {
        {"POLLIN", 0x1, "POLLIN"},
        {"POLLIN|POLLRDNORM", 0x41, "POLLIN|POLLRDNORM"},
        {"POLLWRNORM", 0x4, "POLLOUT"},
        {"0x45", 0x45, "POLLIN|POLLOUT|POLLRDNORM"},
        {"POLLHUP|POLLNVAL|POLLWRBAND", 0x130, "POLLHUP|POLLNVAL|POLLWRBAND"},
        {"0", 0, "0"},
        {"0x8000", 0x8000, "0x8000"},
    };
    for (const FlagCase &c : cases) {
        uint32_t v = 0xdead;
        ASSERT_TRUE(parse_poll_events(c.typed, v)) << c.typed;
        EXPECT_EQ(v, c.value) << c.typed;
        EXPECT_EQ(poll_events_string(v), c.shown) << c.typed;
    }
}

TEST(IoctlCommands, AreReadAndShownByNameOrInTheBoardsEncoding)
{
    // 0xc0647401 has 6 in its top three bits (read 2 plus write 4), then size 0x64, type 0x74 and
    // number 1. With no direction bit set, 0x1234 stays plain hex.
    const FlagCase cases[] = {
        {"FIONBIO", 0x667e, "FIONBIO"},
        {"FIOCLEX", 0x6601, "FIOCLEX"},
        // tolm's control commands, the same numbers on every target
        {"TOLM_IOC_NETINFO", 0xc0646b40, "TOLM_IOC_NETINFO"},
        {"TOLM_IOC_NETSTAT_POLL", 0x80586b41, "TOLM_IOC_NETSTAT_POLL"},
        {"TOLM_IOC_RESET_STATS", 0x80106b44, "TOLM_IOC_RESET_STATS"},
        {"0x80106b45", 0x80106b45, "_IOC(_IOC_WRITE, 0x6b, 0x45, 0x10)"},
        // direction in bits 29-31 (none 1, read 2, write 4), size in 16-28, type, number
        {"0xc0647401", 0xc0647401, "_IOC(_IOC_READ|_IOC_WRITE, 0x74, 0x1, 0x64)"},
        {"0x40107403", 0x40107403, "_IOC(_IOC_READ, 0x74, 0x3, 0x10)"},
        {"0x80587402", 0x80587402, "_IOC(_IOC_WRITE, 0x74, 0x2, 0x58)"},
        {"0x20007400", 0x20007400, "_IOC(_IOC_NONE, 0x74, 0, 0)"},
        {"0x1234", 0x1234, "0x1234"},
    };
    for (const FlagCase &c : cases) {
        uint32_t v = 0;
        ASSERT_TRUE(parse_ioctl_cmd(c.typed, v)) << c.typed;
        EXPECT_EQ(v, c.value) << c.typed;
        EXPECT_EQ(ioctl_cmd_string(v), c.shown) << c.typed;
    }
}

} // namespace
} // namespace tolmsh
