#include <gtest/gtest.h>

#include <cstring>

#include "board/user_records.h"
#include "commands/tolm_control.h"
#include "language/script_error.h"

#include "tolm_ioctl.h"

namespace tolmsh
{
namespace
{

constexpr ByteOrder host = host_byte_order();

// Neither helper checks bounds: offset + 4 must not exceed the record's size.
uint32_t word(const std::string &record, size_t offset)
{
    uint32_t v;
    std::memcpy(&v, record.data() + offset, sizeof v);
    return v;
}

void set_word(std::string &record, size_t offset, uint32_t v)
{
    std::memcpy(record.data() + offset, &v, sizeof v);
}

TEST(ControlRecords, ArgumentsBuildTheRecordsInTheProcessByteOrder)
{
    std::string r;
    ASSERT_TRUE(control_record(host, "netinfo:eth0", r));
    EXPECT_EQ(r, std::string("eth0") + std::string(96, '\0'));
    ASSERT_TRUE(control_record(host, "reset:abcdefghijklmnop", r));
    EXPECT_EQ(r, "abcdefghijklmnop") << "16 characters leave no zero byte";
    ASSERT_TRUE(control_record(host, "reset:", r));
    EXPECT_EQ(r, std::string(16, '\0'));
    ASSERT_TRUE(control_record(host, "poll:1000,2", r));
    ASSERT_EQ(r.size(), 88u);
    EXPECT_EQ(word(r, 0), 1000u);
    EXPECT_EQ(word(r, 4), 2u);
    EXPECT_EQ(r.substr(8), std::string(80, '\0'));
    ASSERT_TRUE(control_record(host, "poll:-1,0x10", r));
    EXPECT_EQ(word(r, 0), 0xffffffffu);
    EXPECT_EQ(word(r, 4), 16u);
}

TEST(ControlRecords, OtherArgumentsAreNotRecordsAndBadOnesAreRefused)
{
    std::string r;
    EXPECT_FALSE(control_record(host, "0x1000", r));
    EXPECT_FALSE(control_record(host, "data:lo", r));
    for (const char *bad : {"netinfo:abcdefghijklmnopq", "reset:abcdefghijklmnopq", "poll:1000",
                            "poll:1000,", "poll:,1", "poll:ten,1", "poll:1,2,3"})
        EXPECT_THROW(control_record(host, bad, r), ScriptError) << bad;
}

TEST(ControlRecords, SizesAreThoseOfTheCommandsOnly)
{
    EXPECT_EQ(control_record_size(TOLM_IOC_NETINFO), 100u);
    EXPECT_EQ(control_record_size(TOLM_IOC_NETSTAT_POLL), 88u);
    EXPECT_EQ(control_record_size(TOLM_IOC_RESET_STATS), 16u);
    EXPECT_EQ(control_record_size(0x80106b45), 0u);
    EXPECT_EQ(control_record_size(0x40646b40), 0u) << "NETINFO's number, another direction";
}

TEST(ControlRecords, EntryShowsTheNameOrThePollRequest)
{
    struct Case {
        uint32_t cmd;
        std::string record;
        std::string shown;
    };
    std::string poll(88, '\0');
    set_word(poll, 0, static_cast<uint32_t>(-5));
    set_word(poll, 4, 3);
    const Case cases[] = {
        {TOLM_IOC_NETINFO, std::string("lo") + std::string(98, '\0'), "{if_name=\"lo\"}"},
        {TOLM_IOC_RESET_STATS, std::string("eth0\0junk", 9) + std::string(7, '\0'),
         "{if_name=\"eth0\"}"},
        {TOLM_IOC_RESET_STATS, "0123456789abcdef", "{if_name=\"0123456789abcdef\"...}"},
        {TOLM_IOC_RESET_STATS, std::string("a\nb") + std::string(13, '\0'), "{if_name=\"a\\nb\"}"},
        {TOLM_IOC_NETSTAT_POLL, poll, "{period_ms=-5, if_count=3}"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(control_entry_text(host, c.cmd, c.record), c.shown) << c.shown;
}

TEST(ControlRecords, ExitShowsTheCountersInOrderAndTheTimestampOfTwoWords)
{
    std::string reply(100, '\0');
    for (uint32_t i = 0; i < 23; i++)
        set_word(reply, 4 * i, i + 1);
    set_word(reply, 92, 1);
    set_word(reply, 96, 5032704);
    EXPECT_EQ(control_exit_text(host, TOLM_IOC_NETINFO, reply),
              "{rx_packets=1, tx_packets=2, rx_bytes=3, tx_bytes=4, rx_errors=5, tx_errors=6, "
              "rx_dropped=7, tx_dropped=8, multicast=9, collisions=10, rx_length_errors=11, "
              "rx_over_errors=12, rx_crc_errors=13, rx_frame_errors=14, rx_fifo_errors=15, "
              "rx_missed_errors=16, tx_aborted_errors=17, tx_carrier_errors=18, "
              "tx_fifo_errors=19, tx_heartbeat_errors=20, tx_window_errors=21, "
              "rx_compressed=22, tx_compressed=23, timestamp_us=4300000000}");
    EXPECT_EQ(control_exit_text(host, TOLM_IOC_RESET_STATS, std::string(16, '\0')), "");
    EXPECT_EQ(control_exit_text(host, TOLM_IOC_NETSTAT_POLL, std::string(88, '\0')), "");
}

TEST(ControlRecords, AnotherByteOrderTurnsTheNumbersRoundNotTheName)
{
    constexpr ByteOrder big = ByteOrder::big, little = ByteOrder::little;
    std::string poll(88, '\x5a');
    store<uint32_t>(little, poll, 0, 1000);
    store<uint32_t>(little, poll, 4, 2);
    const std::string moved = control_record_in(big, little, TOLM_IOC_NETSTAT_POLL, poll, false);
    EXPECT_EQ(control_entry_text(big, TOLM_IOC_NETSTAT_POLL, moved),
              "{period_ms=1000, if_count=2}");
    EXPECT_EQ(moved.substr(8), poll.substr(8)) << "the opaque bytes stay";

    std::string netinfo = std::string("eth0") + std::string(96, '\0');
    store<uint32_t>(little, netinfo, 96, 7);
    const std::string entry = control_record_in(big, little, TOLM_IOC_NETINFO, netinfo, false);
    EXPECT_EQ(entry.substr(0, 16), netinfo.substr(0, 16));
    EXPECT_EQ(load<uint32_t>(big, entry, 96), 7u);
    std::string filled(100, '\0');
    for (uint32_t i = 0; i < 25; i++)
        store<uint32_t>(big, filled, 4 * i, i + 1);
    const std::string back = control_record_in(little, big, TOLM_IOC_NETINFO, filled, true);
    for (uint32_t i = 0; i < 25; i++)
        EXPECT_EQ(load<uint32_t>(little, back, 4 * i), i + 1) << "word " << i;
    const std::string part =
        control_record_in(little, big, TOLM_IOC_NETINFO, filled.substr(0, 10), true);
    EXPECT_EQ(load<uint32_t>(little, part, 4), 2u);
    EXPECT_EQ(part.substr(8), filled.substr(8, 2)) << "a word cut short stays as it is";

    EXPECT_EQ(control_record_in(big, little, TOLM_IOC_RESET_STATS, "0123456789abcdef", false),
              "0123456789abcdef");
    EXPECT_EQ(control_record_in(little, little, TOLM_IOC_NETINFO, filled, true), filled);
}

} // namespace
} // namespace tolmsh
