// The host's numbers against the board's, for the calls a host program makes on the board.

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <gtest/gtest.h>

#include "host_numbers.h"
#include "tolm_ioctl.h"

namespace
{

using host_numbers::IoctlArgument;

struct FlagCase {
    const char *name;
    int host;
    std::uint32_t board;
};

const FlagCase open_flag_cases[] = {
    {"read_only", O_RDONLY, 0x0},
    {"read_write", O_RDWR, 0x2},
    {"nonblock", O_WRONLY | O_NONBLOCK, 0x81},
    {"create_exclusive", O_RDWR | O_CREAT | O_EXCL | O_TRUNC, 0x702},
    {"append_cloexec", O_WRONLY | O_APPEND | O_CLOEXEC, 0x80009},
};

class OpenFlags : public testing::TestWithParam<FlagCase>
{
};

TEST_P(OpenFlags, CrossInTheBoardsNumbersAndBack)
{
    EXPECT_EQ(host_numbers::board_open_flags(GetParam().host), GetParam().board);
    EXPECT_EQ(host_numbers::host_open_flags(GetParam().board), GetParam().host);
}

INSTANTIATE_TEST_SUITE_P(Preload, OpenFlags, testing::ValuesIn(open_flag_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(HostNumbers, ErrnoValuesComeBackInTheHostsNumbers)
{
    EXPECT_EQ(host_numbers::host_errno(11), EAGAIN);
    EXPECT_EQ(host_numbers::host_errno(14), EFAULT);
    EXPECT_EQ(host_numbers::host_errno(89), ENOSYS);
    EXPECT_EQ(host_numbers::host_errno(122), EOPNOTSUPP);
    // The kernel's restart codes never reach a program; a number the board lacks is an I/O error.
    EXPECT_EQ(host_numbers::host_errno(4000), EIO);
}

TEST(HostNumbers, PollBitsCrossByName)
{
    EXPECT_EQ(host_numbers::board_poll_events(POLLIN | POLLPRI), 0x3);
    // The board's POLLWRNORM is its POLLOUT; its POLLWRBAND is 0x100.
    EXPECT_EQ(host_numbers::board_poll_events(POLLWRNORM), 0x4);
    EXPECT_EQ(host_numbers::board_poll_events(POLLWRBAND), 0x100);
    EXPECT_EQ(host_numbers::host_poll_events(0x4), POLLOUT | POLLWRNORM);
    EXPECT_EQ(host_numbers::host_poll_events(0x45), POLLIN | POLLRDNORM | POLLOUT | POLLWRNORM);
    EXPECT_EQ(host_numbers::host_poll_events(0x100), POLLWRBAND);
}

TEST(HostNumbers, SignalsCrossByName)
{
    EXPECT_EQ(host_numbers::host_signal(16), SIGUSR1);
    EXPECT_EQ(host_numbers::board_signal(SIGUSR1), 16);
    EXPECT_EQ(host_numbers::board_signal(SIGINT), 2);
    EXPECT_EQ(host_numbers::host_signal(0), 0);
}

struct IoctlCase {
    const char *name;
    unsigned long host;
    std::uint32_t board;
    IoctlArgument argument;
    std::uint32_t size;
};

const IoctlCase ioctl_cases[] = {
    {"fionbio", FIONBIO, 0x667e, IoctlArgument::in, sizeof(int)},
    {"fionread", FIONREAD, 0x467f, IoctlArgument::out, sizeof(int)},
    {"fioclex", FIOCLEX, 0x6601, IoctlArgument::value, 0},
    {"netinfo", TOLM_IOC_NETINFO, 0xc0646b40u, IoctlArgument::in_out, 100},
    {"netstat_poll", TOLM_IOC_NETSTAT_POLL, 0x80586b41u, IoctlArgument::in, 88},
    {"reset_stats", TOLM_IOC_RESET_STATS, 0x80106b44u, IoctlArgument::in, 16},
    // A number in no encoding passes as it is, its argument a number.
    {"plain_number", 0x1234, 0x1234, IoctlArgument::value, 0},
};

class Ioctls : public testing::TestWithParam<IoctlCase>
{
};

TEST_P(Ioctls, TakeTheBoardsCommandAndArgument)
{
    host_numbers::IoctlCommand c = host_numbers::board_ioctl(GetParam().host);
    EXPECT_EQ(c.cmd, GetParam().board);
    EXPECT_EQ(c.argument, GetParam().argument);
    EXPECT_EQ(c.size, GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(Preload, Ioctls, testing::ValuesIn(ioctl_cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
