// ioctl: the commands the VFS answers itself, the legacy slot under the big kernel lock,
// unlocked_ioctl, and files without either.

#include "files_fixture.h"

namespace files_test
{
namespace
{

constexpr std::uint32_t probe_locked = _IO('p', 1); // answers kernel_locked()
constexpr std::uint32_t probe_nocmd = _IO('p', 2);  // answers -ENOIOCTLCMD

class IoctlTest : public ProbeNodesTest
{
  protected:
    // An int in the process's buffer, for the commands that read one.
    std::uint32_t int_arg(int value)
    {
        EXPECT_EQ(emu::poke(sh, buffer(sh), &value, sizeof(value)), 4);
        return buffer(sh);
    }
};

struct DispatchCase {
    const char *name;
    unsigned int minor; // 0: no ioctl; 1: the legacy slot; 3: unlocked_ioctl
    std::uint32_t cmd;
    long result;
};

class IoctlDispatch : public IoctlTest, public ::testing::WithParamInterface<DispatchCase>
{
};

TEST_P(IoctlDispatch, GivesTheDriversAnswerOrTheKernelsDefault)
{
    const DispatchCase &c = GetParam();
    long fd = open(paths[c.minor], O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ioctl(fd, c.cmd), c.result);
    EXPECT_EQ(close(fd), 0);
}

const DispatchCase dispatch_cases[] = {
    {"legacy_slot_runs_under_the_big_kernel_lock", 1, probe_locked, 1},
    {"unlocked_ioctl_runs_without_it", 3, probe_locked, 0},
    {"unlocked_no_such_command_becomes_einval", 3, probe_nocmd, -EINVAL},
    // The legacy slot's result goes back as it is, as on the board's kernel.
    {"legacy_no_such_command_is_passed_on", 1, probe_nocmd, -ENOIOCTLCMD},
    {"driver_refuses_a_command", 1, _IO('q', 9), -ENOTTY},
    {"no_ioctl_operation", 0, probe_locked, -ENOTTY},
    {"fioqsize_on_a_device", 1, FIOQSIZE, -ENOTTY},
    // Not a VFS command on a device: the driver sees it.
    {"fionread_goes_to_the_driver", 1, FIONREAD, -ENOTTY},
};

INSTANTIATE_TEST_SUITE_P(Files, IoctlDispatch, ::testing::ValuesIn(dispatch_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(IoctlTest, FionbioSetsAndClearsNonblock)
{
    long fd = open(paths[0], O_RDONLY);
    ASSERT_EQ(fd, 3);
    EXPECT_EQ(ioctl(fd, FIONBIO, int_arg(1)), 0);
    EXPECT_EQ(emu::open_files(sh)[3].flags, static_cast<unsigned int>(O_NONBLOCK));
    EXPECT_EQ(ioctl(fd, FIONBIO, int_arg(0)), 0);
    EXPECT_EQ(emu::open_files(sh)[3].flags, 0u);
    EXPECT_EQ(ioctl(fd, FIONBIO, 0x80000000u), -EFAULT);
    EXPECT_EQ(emu::open_files(sh)[3].flags, 0u);
}

TEST_F(IoctlTest, FioclexMarksTheDescriptorNotTheFile)
{
    long fd = open(paths[0], O_RDONLY);
    long copy = in(sh, [&] { return emu::sys_dup(static_cast<int>(fd)); });
    ASSERT_GE(copy, 0);
    EXPECT_EQ(ioctl(fd, FIOCLEX), 0);
    std::vector<emu::OpenFileInfo> files = emu::open_files(sh);
    ASSERT_EQ(files.size(), 5u);
    EXPECT_TRUE(files[3].close_on_exec);
    EXPECT_FALSE(files[4].close_on_exec);
    EXPECT_EQ(ioctl(fd, FIONCLEX), 0);
    EXPECT_FALSE(emu::open_files(sh)[3].close_on_exec);
    // O_CLOEXEC at open marks the new descriptor; the flag is not the file's.
    long marked = open(paths[0], O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(marked, 5);
    EXPECT_TRUE(emu::open_files(sh)[5].close_on_exec);
}

TEST_F(IoctlTest, FioasyncNeedsAFasyncOperation)
{
    long fd = open(paths[1], O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ioctl(fd, FIOASYNC, int_arg(1)), -ENOTTY);
    // Asking for the state the file is in already changes nothing and succeeds.
    EXPECT_EQ(ioctl(fd, FIOASYNC, int_arg(0)), 0);
    EXPECT_EQ(ioctl(fd, FIOASYNC, 0x80000000u), -EFAULT);
}

TEST_F(IoctlTest, FioqsizeOnRegularFilesAndDirectories)
{
    for (const char *path : {"/proc/devices", "/proc/driver", "/dev"}) {
        long fd = open(path, O_RDONLY);
        ASSERT_GE(fd, 0) << path;
        const std::uint64_t poison = ~0ull;
        ASSERT_EQ(emu::poke(sh, buffer(sh), &poison, sizeof(poison)), 8);
        EXPECT_EQ(ioctl(fd, FIOQSIZE, buffer(sh)), 0) << path;
        EXPECT_EQ(peek(sh, buffer(sh), 8), std::string(8, '\0')) << path;
        EXPECT_EQ(ioctl(fd, FIOQSIZE, 0x80000000u), -EFAULT) << path;
        EXPECT_EQ(close(fd), 0);
    }
}

TEST_F(IoctlTest, FionreadOnARegularFileCountsWhatIsLeft)
{
    long fd = open("/dev/notes", O_RDWR | O_CREAT);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "0123456789"), 10);
    ASSERT_EQ(in(sh, [&] { return emu::sys_lseek(static_cast<int>(fd), 4, 0); }), 4);
    EXPECT_EQ(ioctl(fd, FIONREAD, buffer(sh)), 0);
    int left = 0;
    ASSERT_EQ(emu::peek(sh, buffer(sh), &left, sizeof(left)), 4);
    EXPECT_EQ(left, 6);
}

TEST_F(IoctlTest, ABadDescriptorFailsWithEbadf)
{
    EXPECT_EQ(ioctl(5, FIONBIO, int_arg(1)), -EBADF);
    EXPECT_EQ(ioctl(-1, probe_locked), -EBADF);
}

} // namespace
} // namespace files_test
