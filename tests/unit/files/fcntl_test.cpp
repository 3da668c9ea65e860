// fcntl and dup2: descriptor flags, status flags and new descriptors for an open file.

#include <emu/fcntl.h>

#include "files_fixture.h"

namespace files_test
{
namespace
{

class FcntlTest : public ProbeNodesTest
{
  protected:
    long fcntl(long fd, unsigned int cmd, std::uint32_t arg = 0)
    {
        return in(sh, [&] { return emu::sys_fcntl(static_cast<int>(fd), cmd, arg); });
    }
    long dup2(long oldfd, long newfd)
    {
        return in(sh,
                  [&] { return emu::sys_dup2(static_cast<int>(oldfd), static_cast<int>(newfd)); });
    }
    std::string counts() { return cat("/proc/vfs_probe"); }
};

TEST_F(FcntlTest, StatusFlagsChangeOnlyWhereSetflAllows)
{
    long fd = open(paths[1], O_RDWR);
    ASSERT_EQ(fd, 3);
    EXPECT_EQ(fcntl(fd, F_GETFL), O_RDWR);
    EXPECT_EQ(fcntl(fd, F_SETFL, O_NONBLOCK | O_APPEND), 0);
    EXPECT_EQ(fcntl(fd, F_GETFL), O_RDWR | O_NONBLOCK | O_APPEND);
    // The access mode and the open's flags stay; FASYNC without a fasync operation is only a flag.
    EXPECT_EQ(fcntl(fd, F_SETFL, O_WRONLY | O_CREAT | O_TRUNC | FASYNC), 0);
    EXPECT_EQ(fcntl(fd, F_GETFL), O_RDWR | FASYNC);
    EXPECT_EQ(fcntl(fd, F_SETFL, 0), 0);
    EXPECT_EQ(fcntl(fd, F_GETFL), O_RDWR);
    // The flags are the file's: a copy of the descriptor sees them.
    long copy = fcntl(fd, F_DUPFD, 0);
    EXPECT_EQ(copy, 4);
    EXPECT_EQ(fcntl(copy, F_SETFL, O_NONBLOCK), 0);
    EXPECT_EQ(fcntl(fd, F_GETFL), O_RDWR | O_NONBLOCK);
    EXPECT_EQ(close(copy), 0);
    EXPECT_EQ(close(fd), 0);
}

TEST_F(FcntlTest, CloseOnExecIsTheDescriptorsNotTheFiles)
{
    long fd = open(paths[1], O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(fd, 3);
    EXPECT_EQ(fcntl(fd, F_GETFD), FD_CLOEXEC);
    long copy = fcntl(fd, F_DUPFD, 0);
    EXPECT_EQ(fcntl(copy, F_GETFD), 0);
    EXPECT_EQ(fcntl(fd, F_SETFD, 0), 0);
    EXPECT_EQ(fcntl(fd, F_GETFD), 0);
    EXPECT_EQ(fcntl(copy, F_SETFD, FD_CLOEXEC | 0x10), 0);
    EXPECT_EQ(fcntl(copy, F_GETFD), FD_CLOEXEC);
    EXPECT_EQ(fcntl(fd, F_DUPFD_CLOEXEC, 0), 5);
    EXPECT_EQ(fcntl(5, F_GETFD), FD_CLOEXEC);
    for (long n : {5L, 4L, 3L})
        EXPECT_EQ(close(n), 0);
}

TEST_F(FcntlTest, DupfdTakesTheLowestFreeFromItsArgument)
{
    long fd = open(paths[1], O_RDONLY);
    ASSERT_EQ(fd, 3);
    EXPECT_EQ(fcntl(fd, F_DUPFD, 10), 10);
    EXPECT_EQ(fcntl(fd, F_DUPFD, 10), 11);
    EXPECT_EQ(fcntl(fd, F_DUPFD, 1), 4);
    EXPECT_EQ(fcntl(fd, F_DUPFD, 1023), 1023);
    EXPECT_EQ(fcntl(fd, F_DUPFD, 1023), -EMFILE);
    EXPECT_EQ(fcntl(fd, F_DUPFD, 1024), -EINVAL);
    for (long n : {1023L, 11L, 10L, 4L, 3L})
        EXPECT_EQ(close(n), 0);
    // Every copy closed: the file was released once.
    EXPECT_EQ(counts(), "1 5 1\n");
}

struct BadCall {
    const char *name;
    long fd;
    unsigned int cmd;
    long result;
};

class FcntlErrors : public FcntlTest, public ::testing::WithParamInterface<BadCall>
{
};

TEST_P(FcntlErrors, Refused)
{
    long fd = open(paths[1], O_RDONLY);
    ASSERT_EQ(fd, 3);
    EXPECT_EQ(fcntl(GetParam().fd, GetParam().cmd), GetParam().result);
    EXPECT_EQ(close(fd), 0);
}

const BadCall bad_calls[] = {
    {"closed_descriptor", 7, F_GETFL, -EBADF},
    {"negative_descriptor", -1, F_GETFD, -EBADF},
    {"unknown_command", 3, 99, -EINVAL},
    // The board's F_GETLK is 14 (x86's 5): the emulated kernel keeps no locks.
    {"lock_command", 3, 14, -EINVAL},
};

INSTANTIATE_TEST_SUITE_P(Files, FcntlErrors, ::testing::ValuesIn(bad_calls),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FcntlTest, Dup2ClosesWhatTheNumberHeldAndClearsCloseOnExec)
{
    long a = open(paths[1], O_RDONLY), b = open(paths[1], O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(a, 3);
    ASSERT_EQ(b, 4);
    EXPECT_EQ(counts(), "2 0 0\n");
    EXPECT_EQ(dup2(a, b), 4);
    // b's file was flushed and released; 4 is a's file now, without close-on-exec.
    EXPECT_EQ(counts(), "2 1 1\n");
    EXPECT_EQ(fcntl(b, F_GETFD), 0);
    EXPECT_EQ(fcntl(a, F_SETFL, O_NONBLOCK), 0);
    EXPECT_EQ(fcntl(b, F_GETFL), O_NONBLOCK);
    // To a free number far up, and onto itself.
    EXPECT_EQ(dup2(a, 200), 200);
    EXPECT_EQ(dup2(a, a), a);
    for (long n : {200L, 4L, 3L})
        EXPECT_EQ(close(n), 0);
    EXPECT_EQ(counts(), "2 4 2\n");
}

TEST_F(FcntlTest, Dup2Errors)
{
    long fd = open(paths[1], O_RDONLY);
    ASSERT_EQ(fd, 3);
    EXPECT_EQ(dup2(9, 4), -EBADF);
    EXPECT_EQ(dup2(9, 9), -EBADF);
    EXPECT_EQ(dup2(fd, 1024), -EBADF);
    EXPECT_EQ(dup2(fd, -1), -EBADF);
    EXPECT_EQ(close(4), -EBADF);
    EXPECT_EQ(close(fd), 0);
}

} // namespace
} // namespace files_test
