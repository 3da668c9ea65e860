/*
 * Fills the places a device's transmit counters can come from with different numbers and checks
 * which of them dev_get_stats answers with. The table-driven test registers a device with the
 * case's operation, writes the device's record and queues, then compares the answer's address as
 * well as its values. The operations read the globals driver_record and stats_hidden, and
 * stats_hidden must be false while the device is registered. A last test reads one device several
 * times to show what a refill leaves behind.
 */
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net_fixture.h"

// dev_get_stats: a device's own statistics operation answers; without one the device's record,
// whose transmit counters the sums over its queues replace when one of those sums is not zero.

namespace net_test
{
namespace
{

struct Tx {
    unsigned long packets, bytes, dropped;
    bool operator==(const Tx &) const = default;
};

void PrintTo(const Tx &t, std::ostream *os)
{
    *os << "{packets " << t.packets << ", bytes " << t.bytes << ", dropped " << t.dropped << "}";
}

// Copies out the three transmit counters compared here, so a later change of the record does not
// alter the result.
Tx tx_of(const struct net_device_stats &s)
{
    return Tx{s.tx_packets, s.tx_bytes, s.tx_dropped};
}

// With none the device has no operations table at all, own_record answers from driver_record, and
// no_record gives null at the tested call.
enum class Operation { none, own_record, no_record };

struct StatsCase {
    const char *name;
    Operation op;
    Tx record;              // in the device's record before the call
    std::vector<Tx> queues; // in its transmit queues
    Tx expected;            // in the answer
};

void PrintTo(const StatsCase &c, std::ostream *os)
{
    *os << c.name;
}

// Lies outside the device's own record, so the answer's address shows which source was used.
struct net_device_stats driver_record;

struct net_device_stats *own_stats(struct net_device *)
{
    return &driver_record;
}

// Hidden once the device is registered, which takes a record.
bool stats_hidden;

struct net_device_stats *no_stats(struct net_device *dev)
{
    return stats_hidden ? nullptr : &dev->stats;
}

const struct net_device_ops own_ops = {.ndo_get_stats = own_stats};
const struct net_device_ops none_ops = {.ndo_get_stats = no_stats};

class DevGetStats : public NetTest, public testing::WithParamInterface<StatsCase>
{
};

TEST_P(DevGetStats, AnswersByTheRulesOfTheKernel)
{
    const StatsCase &c = GetParam();
    const struct net_device_ops *ops = c.op == Operation::own_record  ? &own_ops
                                       : c.op == Operation::no_record ? &none_ops
                                                                      : nullptr;
    struct net_device *dev = nullptr;
    const struct net_device_stats *answer = nullptr;
    in_kernel([&] {
        driver_record = {};
        stats_hidden = false;
        driver_record.tx_packets = 9;
        driver_record.tx_bytes = 90;
        driver_record.tx_dropped = 1;
        dev = make_device("eth0", ops, static_cast<unsigned int>(c.queues.size()));
        // No queue holds receive counts, so this 5 has to survive a refill.
        dev->stats.rx_packets = 5;
        dev->stats.tx_packets = c.record.packets;
        dev->stats.tx_bytes = c.record.bytes;
        dev->stats.tx_dropped = c.record.dropped;
        for (std::size_t i = 0; i < c.queues.size(); ++i) {
            struct netdev_queue *txq = netdev_get_tx_queue(dev, static_cast<unsigned int>(i));
            txq->tx_packets = c.queues[i].packets;
            txq->tx_bytes = c.queues[i].bytes;
            txq->tx_dropped = c.queues[i].dropped;
        }
        // Hidden for this one call: the registration above needed a record, and later readers get
        // one again.
        stats_hidden = true;
        answer = dev_get_stats(dev);
        stats_hidden = false;
        return 0;
    });
    // Ends here because the checks below dereference the answer; the expected value of such a case
    // is therefore not compared.
    if (c.op == Operation::no_record) {
        EXPECT_EQ(answer, nullptr);
        return;
    }
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer, c.op == Operation::own_record ? &driver_record : &dev->stats);
    EXPECT_EQ(tx_of(*answer), c.expected);
    // Only the transmit counters are ever refilled.
    EXPECT_EQ(dev->stats.rx_packets, 5u);
}

// Queues {1, 10, 0}, {2, 20, 1} and {0, 0, 4} sum to {3, 30, 5}. A nonzero drop sum alone replaces
// all three counters: the record {3, 300, 0} with a queue of {0, 0, 2} reads {0, 0, 2}, losing its
// 3 packets and 300 bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, DevGetStats,
    testing::Values(
        StatsCase{
            "idle_queues_leave_the_record", Operation::none, {3, 300, 1}, {{0, 0, 0}}, {3, 300, 1}},
        StatsCase{"queue_counts_replace_all_three",
                  Operation::none,
                  {3, 300, 1},
                  {{2, 200, 0}},
                  {2, 200, 0}},
        StatsCase{"a_drop_alone_is_enough", Operation::none, {3, 300, 0}, {{0, 0, 2}}, {0, 0, 2}},
        StatsCase{"queues_are_summed",
                  Operation::none,
                  {0, 0, 0},
                  {{1, 10, 0}, {2, 20, 1}, {0, 0, 4}},
                  {3, 30, 5}},
        StatsCase{
            "idle_queues_of_many", Operation::none, {7, 70, 0}, {{0, 0, 0}, {0, 0, 0}}, {7, 70, 0}},
        StatsCase{"own_operation_ignores_queues",
                  Operation::own_record,
                  {3, 300, 1},
                  {{4, 40, 4}},
                  {9, 90, 1}},
        StatsCase{"operation_without_a_record",
                  Operation::no_record,
                  {3, 300, 1},
                  {{4, 40, 4}},
                  {0, 0, 0}}),
    [](const testing::TestParamInfo<StatsCase> &info) { return std::string(info.param.name); });

// The record keeps what the queues put there: clearing the queues does not bring back the old
// record, and clearing both reads zero until traffic comes.
TEST_F(NetTest, RefilledCountersStayInTheRecord)
{
    // The first reading sums the queues to 2 packets and overwrites the 50. With queue 1 back at 0
    // the sums are zero and leave the record alone, so it still reads 2. After the record is
    // cleared too, nothing is left to show.
    Tx after_clear{}, after_reset{};
    in_kernel([&] {
        struct net_device *dev = make_device("eth0", nullptr, 2);
        dev->stats.tx_packets = 50;
        netdev_get_tx_queue(dev, 1)->tx_packets = 2;
        dev_get_stats(dev);
        netdev_get_tx_queue(dev, 1)->tx_packets = 0;
        after_clear = tx_of(*dev_get_stats(dev));
        dev->stats = {};
        after_reset = tx_of(*dev_get_stats(dev));
        return 0;
    });
    EXPECT_EQ(after_clear, (Tx{2, 0, 0}));
    EXPECT_EQ(after_reset, (Tx{0, 0, 0}));
}

} // namespace
} // namespace net_test
