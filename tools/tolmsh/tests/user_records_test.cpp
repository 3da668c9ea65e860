// Numbers in user memory are laid out in the board's byte order: the helpers on their own, and the
// console on a board whose processes hold numbers the other way round from the host's.

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "board/board_numbers.h"
#include "board/emulated_board.h"
#include "board/forwarding_board.h"
#include "board/user_records.h"
#include "language/script_error.h"
#include "session.h"
#include "terminal/output.h"

#include "tolm_ioctl.h"

namespace tolmsh
{
namespace
{

constexpr ByteOrder other_order =
    host_byte_order() == ByteOrder::big ? ByteOrder::little : ByteOrder::big;

TEST(UserRecords, NumbersAreLaidOutInTheOrderGiven)
{
    std::string b(8, '\0');
    store<std::uint32_t>(ByteOrder::big, b, 0, 0x01020304);
    store<std::int16_t>(ByteOrder::big, b, 4, -2);
    EXPECT_EQ(b, std::string("\x01\x02\x03\x04\xff\xfe\0\0", 8));
    EXPECT_EQ(load<std::uint32_t>(ByteOrder::big, b, 0), 0x01020304u);
    EXPECT_EQ(load<std::uint32_t>(ByteOrder::little, b, 0), 0x04030201u);
    EXPECT_EQ(load<std::int16_t>(ByteOrder::big, b, 4), -2);
    store<std::int64_t>(ByteOrder::little, b, 0, -0x0102030405060708);
    EXPECT_EQ(b, std::string("\xf8\xf8\xf9\xfa\xfb\xfc\xfd\xfe", 8));
    EXPECT_EQ(load<std::int64_t>(ByteOrder::little, b, 0), -0x0102030405060708);
    EXPECT_THROW(load<std::uint32_t>(ByteOrder::big, b, 5), std::out_of_range);
}

TEST(UserRecords, RecordsOfTheBigEndianBoard)
{
    EXPECT_EQ(int_bytes(ByteOrder::big, 7), std::string("\0\0\0\x07", 4));
    EXPECT_EQ(int_of(ByteOrder::big, std::string("\xff\xff\xff\xfe", 4)), -2);

    const std::string entries = poll_entries_bytes(ByteOrder::big, {{3, 0x41, 0}, {-1, 0, 0x20}});
    EXPECT_EQ(entries, std::string("\0\0\0\x03\0\x41\0\0\xff\xff\xff\xff\0\0\0\x20", 16));
    const auto back = poll_entries_of(ByteOrder::big, entries + "\x01");
    ASSERT_EQ(back.size(), 2u) << "only whole entries";
    EXPECT_EQ(back[0].fd, 3);
    EXPECT_EQ(back[0].events, 0x41);
    EXPECT_EQ(back[1].fd, -1);
    EXPECT_EQ(back[1].revents, 0x20);

    std::string st(sizeof(Stat64), '\0');
    st[3] = 0x12;                                            // dev
    st[16 + 7] = 0x2a;                                       // ino
    st[24 + 2] = 0x21, st[24 + 3] = static_cast<char>(0xa4); // mode 020644
    st[56 + 6] = 0x01;                                       // size 256
    const Stat64 s = stat64_of(ByteOrder::big, st);
    EXPECT_EQ(s.dev, 0x12u);
    EXPECT_EQ(s.ino, 0x2au);
    EXPECT_EQ(s.mode, 020644u);
    EXPECT_EQ(s.size, 256);
    EXPECT_EQ(s.blocks, 0);
    EXPECT_EQ(stat64_bytes(ByteOrder::big, s), st);
    EXPECT_EQ(stat64_of(ByteOrder::little, stat64_bytes(ByteOrder::little, s)).mode, 020644u);
}

// The emulated board, seen as a board of the other byte order: on the way into the kernel the
// numbers of poll's entries and of the ioctl records these tests pass are turned into the host's
// order, and on the way out back into the board's. A console that wrote or read them in the
// host's order would see them garbled.
class OtherOrderBoard : public ForwardingBoard
{
  public:
    OtherOrderBoard() : ForwardingBoard(make_emulated_board()) {}
    ByteOrder byte_order() override { return other_order; }

    void start(Pid pid, const Syscall &call) override
    {
        swaps_[pid] = swaps_of(call);
        flip(pid, swaps_[pid], true, false);
        to().start(pid, call);
    }
    void start(Pid pid, std::shared_ptr<UserProgram> program) override
    {
        swaps_.erase(pid);
        ForwardingBoard::start(pid, std::move(program));
    }
    std::optional<Outcome> take_end(Pid pid) override
    {
        std::optional<Outcome> end = to().take_end(pid);
        if (end)
            flip(pid, swaps_[pid], false, end->value == 0);
        return end;
    }

  private:
    // A number of size bytes at addr, turned round on the way in, on the way out, or both; on the
    // way out only after a success when filled_only.
    struct Swap {
        UserAddr addr;
        std::size_t size;
        bool in, out, filled_only;
    };

    static std::vector<Swap> swaps_of(const Syscall &c)
    {
        std::vector<Swap> swaps;
        const UserAddr arg = c.args[2];
        if (c.number == board_NR_poll) {
            for (UserAddr i = 0; i < c.args[1]; i++) {
                const UserAddr e = c.args[0] + i * 8;
                swaps.insert(swaps.end(), {{e, 4, true, true, false},
                                           {e + 4, 2, true, true, false},
                                           {e + 6, 2, true, true, false}});
            }
        } else if (c.number == board_NR_ioctl && c.args[1] == board_FIONREAD) {
            swaps.push_back({arg, 4, true, true, false});
        } else if (c.number == board_NR_ioctl && c.args[1] == TOLM_IOC_NETSTAT_POLL) {
            swaps.insert(swaps.end(),
                         {{arg, 4, true, true, false}, {arg + 4, 4, true, true, false}});
        } else if (c.number == board_NR_ioctl && c.args[1] == TOLM_IOC_NETINFO) {
            for (UserAddr at = 0; at < sizeof(netinfo_request); at += 4)
                swaps.push_back({arg + at, 4, false, true, true});
        }
        return swaps;
    }

    void flip(Pid pid, const std::vector<Swap> &swaps, bool entering, bool succeeded)
    {
        for (const Swap &s : swaps) {
            const bool now = entering ? s.in : s.out && (succeeded || !s.filled_only);
            std::string n(s.size, '\0');
            if (!now || to().peek(pid, s.addr, n.data(), n.size()) != static_cast<long>(n.size()))
                continue;
            std::reverse(n.begin(), n.end());
            to().poke(pid, s.addr, n.data(), n.size());
        }
    }

    std::map<Pid, std::vector<Swap>> swaps_;
};

// What the lines print, with their errors.
std::string transcript(std::unique_ptr<Board> board, const std::vector<std::string> &lines)
{
    Output output;
    Session session{output, std::move(board)};
    std::string out;
    for (const std::string &line : lines) {
        output.begin_capture();
        try {
            session.run_line(line);
        } catch (const ScriptError &e) {
            out += output.end_capture() + "error: " + e.what() + "\n";
            continue;
        }
        out += output.end_capture();
    }
    return out;
}

TEST(UserRecords, TheConsoleShowsTheSameOnABoardOfTheOtherByteOrder)
{
    const std::vector<std::string> lines = {
        "echo -n hello > /f",
        "f = open /f",
        "poll $f:POLLIN|POLLOUT 7:POLLIN 0",
        "ioctl $f FIONREAD int:1",
        "modprobe tolm",
        "insmod board_net.ko",
        "mknod /dev/tolm2 c $(cat /proc/driver/tolm) 2",
        "c = open /dev/tolm2 O_RDWR",
        "echo 'tx lo 2 196' > /proc/board/net",
        "echo 'count lo collisions 4' > /proc/board/net",
        "sleep 1.5",
        "ioctl $c TOLM_IOC_NETINFO netinfo:lo",
        "ioctl $c TOLM_IOC_NETINFO netinfo:nope",
        "ioctl $c TOLM_IOC_NETSTAT_POLL poll:1000,1",
        "ioctl $c TOLM_IOC_NETSTAT_POLL poll:0,0",
    };
    const std::string emulated = transcript(make_emulated_board(), lines);
    EXPECT_NE(emulated.find("revents=POLLIN|POLLOUT}, {fd=7, revents=POLLNVAL"), std::string::npos)
        << emulated;
    EXPECT_NE(emulated.find("[5]"), std::string::npos) << emulated;
    EXPECT_NE(emulated.find("rx_packets=2, tx_packets=2, rx_bytes=196"), std::string::npos)
        << emulated;
    EXPECT_NE(emulated.find("collisions=4"), std::string::npos) << emulated;
    EXPECT_NE(emulated.find("timestamp_us=1500000}) = 0"), std::string::npos) << emulated;
    EXPECT_NE(emulated.find("{period_ms=1000, if_count=1}) = 0"), std::string::npos) << emulated;
    EXPECT_EQ(transcript(std::make_unique<OtherOrderBoard>(), lines), emulated);
}

} // namespace
} // namespace tolmsh
