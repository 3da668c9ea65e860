/*
 * Checks how an ioctl argument such as netinfo:lo becomes the bytes of a record, and how records
 * are shown in the call's line. record_of builds a record and returns its bytes, while error_of
 * catches the script error that a bad argument raises. The display test fills records by hand, so
 * it does not depend on the building code.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pieces.h"

namespace
{

// made tells whether the prefix was known; the bytes are copied by length because records contain
// zeros.
std::string record_of(const char *arg, bool *made)
{
    struct text t = text_new();
    *made = control_record(arg, &t);
    return std::string(t.s, t.len);
}

// The records the console builds for tolm's commands, in the process's byte order.
TEST(TolmControl, RecordsOfTheArguments)
{
    bool made = false;
    std::string netinfo = record_of("netinfo:lo", &made);
    ASSERT_TRUE(made);
    EXPECT_EQ(netinfo.size(), sizeof(struct netinfo_request));
    EXPECT_EQ(netinfo.substr(0, 3), std::string("lo\0", 3));
    std::string reset = record_of("reset:abcdefghijklmnop", &made);
    ASSERT_TRUE(made);
    // A name of exactly 16 letters fills the record and leaves no room for a NUL.
    EXPECT_EQ(reset, "abcdefghijklmnop");
    std::string poll = record_of("poll:1000,2", &made);
    ASSERT_TRUE(made);
    ASSERT_EQ(poll.size(), sizeof(struct netstat_poll_request));
    struct netstat_poll_request r;
    std::memcpy(&r, poll.data(), sizeof r);
    EXPECT_EQ(r.period_ms, 1000);
    EXPECT_EQ(r.if_count, 2);
    // An unknown prefix is no script error: the function just returns false.
    record_of("int:5", &made);
    EXPECT_FALSE(made);
}

// The message of the script error that building the argument's record makes; "" when none.
std::string error_of(const char *arg)
{
    // fail() stores its message and jumps back here, making the builtin return nonzero. Such a
    // jump runs no destructors; on the failing path record_of holds only a plain struct text, so
    // none is skipped.
    if (__builtin_setjmp(fail_landing))
        return fail_message;
    bool made = false;
    record_of(arg, &made);
    return "";
}

TEST(TolmControl, BadArgumentsAreScriptErrors)
{
    // The name has 17 letters, one more than fits.
    EXPECT_EQ(error_of("netinfo:abcdefghijklmnopq"),
              "ioctl: interface name over 16 bytes in 'netinfo:abcdefghijklmnopq'");
    EXPECT_EQ(error_of("poll:1000"), "ioctl: bad 'poll:1000' (poll:PERIOD_MS,IF_COUNT)");
    EXPECT_EQ(error_of("poll:x,1"), "ioctl: bad 'poll:x,1' (poll:PERIOD_MS,IF_COUNT)");
    EXPECT_EQ(error_of("reset:eth0"), "");
}

TEST(TolmControl, EntryAndExitAsStraceDecodesThem)
{
    EXPECT_EQ(control_record_size(TOLM_IOC_NETINFO), 100u);
    EXPECT_EQ(control_record_size(0x20007001), 0u);
    struct text t = text_new();
    control_entry_text(&t, TOLM_IOC_RESET_STATS,
                       reinterpret_cast<const uint8_t *>("abcdefghijklmnop"));
    // The dots say that no zero byte was found within the 16 bytes of the name.
    EXPECT_STREQ(t.s, "{if_name=\"abcdefghijklmnop\"...}");

    struct netinfo_request r;
    std::memset(&r, 0, sizeof r);
    r.u.counters.rx_packets = 2;
    r.u.counters.collisions = 4;
    r.u.counters.tx_compressed = 4294967295u;
    // The timestamp is split into two words: 1 * 4294967296 + 5 = 4294967301, as expected below.
    r.timestamp_us_high = 1;
    r.timestamp_us_low = 5;
    struct text exit = text_new();
    control_exit_text(&exit, TOLM_IOC_NETINFO, reinterpret_cast<const uint8_t *>(&r));
    std::string text(exit.s);
    // Finding the text at position 0 makes this a test of how the output begins.
    EXPECT_EQ(text.rfind("{rx_packets=2, tx_packets=0, ", 0), 0u) << text;
    EXPECT_NE(text.find(", collisions=4, "), std::string::npos) << text;
    EXPECT_NE(text.find(", tx_compressed=4294967295, timestamp_us=4294967301}"), std::string::npos)
        << text;
    struct text none = text_new();
    control_exit_text(&none, TOLM_IOC_NETSTAT_POLL, reinterpret_cast<const uint8_t *>(&r));
    EXPECT_EQ(none.len, 0u);
}

} // namespace
