// Open files on a device: the table installed at open and replaced by the driver's open, the
// kernel's answers for absent operations and for a file's access mode, and release on the last
// reference of a shared file.

#include "files_fixture.h"

namespace files_test
{
namespace
{

using ::testing::ElementsAre;

// What /proc/vfs_probe counts: opens, flushes, releases.
struct Counts {
    int opens, flushes, releases;
    bool operator==(const Counts &) const = default;
};

void PrintTo(const Counts &c, std::ostream *os)
{
    *os << "{opens " << c.opens << ", flushes " << c.flushes << ", releases " << c.releases << "}";
}

class ProbeTest : public ProbeNodesTest
{
  protected:
    Counts counts()
    {
        Counts c{};
        std::string text = cat("/proc/vfs_probe");
        EXPECT_EQ(std::sscanf(text.c_str(), "%d %d %d", &c.opens, &c.flushes, &c.releases), 3);
        return c;
    }
};

TEST_F(ProbeTest, TableInstalledByOpenServesLaterCalls)
{
    long fd = open(paths[1], O_RDWR);
    ASSERT_GE(fd, 0);
    std::string text;
    EXPECT_EQ(read(fd, 64, &text), 5);
    EXPECT_EQ(text, "probe");
    EXPECT_EQ(write(fd, "abc"), 3);
    EXPECT_EQ(close(fd), 0);
    EXPECT_EQ(counts(), (Counts{1, 1, 1}));
}

TEST_F(ProbeTest, FailedOpenDiscardsTheFileWithoutRelease)
{
    EXPECT_EQ(open(paths[2], O_RDWR), -EPERM);
    EXPECT_EQ(counts(), (Counts{0, 0, 0}));
    // The descriptor it had reserved is free again.
    long fd = open(paths[1], O_RDONLY);
    EXPECT_EQ(fd, 3);
    EXPECT_EQ(close(fd), 0);
}

struct AbsentCase {
    const char *name;
    int flags;
    int op; // 0 read, 1 write, 2 ioctl, 3 lseek
    long result;
};

class AbsentOperation : public ProbeTest, public ::testing::WithParamInterface<AbsentCase>
{
};

TEST_P(AbsentOperation, GetsTheKernelsDefaultAnswer)
{
    const AbsentCase &c = GetParam();
    long fd = open(paths[0], c.flags);
    ASSERT_GE(fd, 0);
    long result = 0;
    switch (c.op) {
    case 0:
        result = read(fd, 16);
        break;
    case 1:
        result = write(fd, "x");
        break;
    case 2:
        result = ioctl(fd, _IO('p', 1));
        break;
    case 3:
        result = in(sh, [&] { return emu::sys_lseek(static_cast<int>(fd), 7, 0); });
        break;
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(close(fd), 0);
}

const AbsentCase absent_cases[] = {
    {"read", O_RDONLY, 0, -EINVAL},
    {"write", O_WRONLY, 1, -EINVAL},
    {"ioctl", O_RDWR, 2, -ENOTTY},
    {"lseek_moves_the_position", O_RDONLY, 3, 7},
    // The access mode is checked before the table.
    {"read_on_write_only", O_WRONLY, 0, -EBADF},
    {"write_on_read_only", O_RDONLY, 1, -EBADF},
};

INSTANTIATE_TEST_SUITE_P(Files, AbsentOperation, ::testing::ValuesIn(absent_cases),
                         [](const auto &info) { return std::string(info.param.name); });

struct AccessCase {
    const char *name;
    int flags;
    long read;
    long write;
};

class AccessModeTest : public ProbeTest, public ::testing::WithParamInterface<AccessCase>
{
};

TEST_P(AccessModeTest, ReadAndWriteFollowTheAccessMode)
{
    const AccessCase &c = GetParam();
    long fd = open(paths[1], c.flags);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(read(fd, 64), c.read);
    EXPECT_EQ(write(fd, "abc"), c.write);
    // Mode 3 is for ioctl only; ioctl works on every mode.
    EXPECT_EQ(ioctl(fd, _IO('p', 1)), 1);
    EXPECT_EQ(close(fd), 0);
}

const AccessCase access_cases[] = {
    {"read_only", O_RDONLY, 5, -EBADF},
    {"write_only", O_WRONLY, -EBADF, 3},
    {"read_write", O_RDWR, 5, 3},
    {"ioctl_only", O_ACCMODE, -EBADF, -EBADF},
    {"read_only_nonblocking", O_RDONLY | O_NONBLOCK, 5, -EBADF},
};

INSTANTIATE_TEST_SUITE_P(Files, AccessModeTest, ::testing::ValuesIn(access_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ProbeTest, BufferChecksComeAfterModeAndTable)
{
    long rd = open(paths[1], O_RDONLY);
    long bare = open(paths[0], O_RDONLY);
    ASSERT_GE(rd, 0);
    ASSERT_GE(bare, 0);
    const emu::UserAddr kernel_addr = 0x80000000u;
    const emu::UserAddr unmapped = buffer(sh) + buffer_size;
    auto read_at = [&](long fd, emu::UserAddr addr, std::uint32_t count) {
        return in(sh, [&] { return emu::sys_read(static_cast<int>(fd), addr, count); });
    };
    // A kernel address fails access_ok before the driver runs; an unmapped user page fails
    // in the driver's copy.
    EXPECT_EQ(read_at(rd, kernel_addr, 4), -EFAULT);
    EXPECT_EQ(read_at(rd, kernel_addr - 2, 4), -EFAULT);
    EXPECT_EQ(read_at(rd, unmapped, 4), -EFAULT);
    EXPECT_EQ(read_at(bare, kernel_addr, 4), -EINVAL);
    EXPECT_EQ(read_at(rd, buffer(sh), 0x80000000u), -EFAULT);
    EXPECT_EQ(in(sh, [&] { return emu::sys_write(static_cast<int>(rd), kernel_addr, 4); }), -EBADF);
    EXPECT_EQ(read_at(99, buffer(sh), 4), -EBADF);
    EXPECT_EQ(read_at(-1, buffer(sh), 4), -EBADF);
    EXPECT_EQ(close(rd), 0);
    EXPECT_EQ(close(bare), 0);
}

TEST_F(ProbeTest, ReleaseOnlyOnTheLastCloseOfADupedFile)
{
    long fd = open(paths[1], O_RDWR);
    ASSERT_EQ(fd, 3);
    long copy = in(sh, [&] { return emu::sys_dup(static_cast<int>(fd)); });
    EXPECT_EQ(copy, 4);
    EXPECT_EQ(close(fd), 0);
    // Each close flushes; only the last one releases.
    EXPECT_EQ(counts(), (Counts{1, 1, 0}));
    EXPECT_EQ(read(copy, 64), 5);
    EXPECT_EQ(close(copy), 0);
    EXPECT_EQ(counts(), (Counts{1, 2, 1}));
    EXPECT_EQ(close(copy), -EBADF);
}

TEST_F(ProbeTest, ReleaseOnlyWhenTheLastProcessSharingTheFileClosesIt)
{
    long fd = open(paths[1], O_RDWR);
    ASSERT_GE(fd, 0);
    emu::Pid child = spawn("child", sh);
    EXPECT_EQ(close(fd), 0);
    EXPECT_EQ(counts(), (Counts{1, 1, 0}));
    // The child's copy of the descriptor still reads.
    std::string text;
    EXPECT_EQ(read(fd, 64, &text, child), 5);
    EXPECT_EQ(close(fd, child), 0);
    EXPECT_EQ(counts(), (Counts{1, 2, 1}));
}

TEST_F(ProbeTest, ExitClosesTheFilesAProcessHolds)
{
    emu::Pid worker = spawn("worker");
    ASSERT_GE(open_in(worker, paths[1], O_RDONLY), 0);
    ASSERT_GE(open_in(worker, paths[3], O_RDONLY), 0);
    EXPECT_EQ(emu::exit_process(worker, 0), 0);
    // The process ends in its own thread; its files are closed once the board has settled.
    emu::settle();
    EXPECT_EQ(counts(), (Counts{2, 1, 2}));
}

TEST_F(ProbeTest, DescriptorsAreTheLowestFree)
{
    std::vector<long> fds;
    for (int i = 0; i < 3; i++)
        fds.push_back(open(paths[0], O_RDONLY));
    EXPECT_THAT(fds, ElementsAre(3, 4, 5));
    EXPECT_EQ(close(4), 0);
    EXPECT_EQ(in(sh, [] { return emu::sys_dup(5); }), 4);
    // The console's descriptors are no different: a closed one is the lowest free.
    EXPECT_EQ(close(0), 0);
    EXPECT_EQ(open(paths[0], O_RDONLY), 0);
    EXPECT_EQ(open(paths[0], O_RDONLY), 6);
    EXPECT_EQ(in(sh, [] { return emu::sys_dup(7); }), -EBADF);
}

TEST_F(ProbeTest, OpenFilesShowFlagsAndPosition)
{
    long fd = open(paths[1], O_RDONLY | O_NONBLOCK | O_CREAT);
    ASSERT_EQ(fd, 3);
    EXPECT_EQ(read(fd, 3), 3);
    std::vector<emu::OpenFileInfo> files = emu::open_files(sh);
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[3].fd, 3);
    EXPECT_EQ(files[3].path, paths[1]);
    // O_CREAT is cleared once the open is done.
    EXPECT_EQ(files[3].flags, static_cast<unsigned int>(O_RDONLY | O_NONBLOCK));
    EXPECT_EQ(files[3].pos, 3);
    // An unlinked node stays usable by its open file.
    EXPECT_EQ(in(sh, [&] { return emu::sys_unlink(paths[1].c_str()); }), 0);
    EXPECT_EQ(emu::open_files(sh)[3].path, "");
    EXPECT_EQ(read(fd, 64), 5);
}

} // namespace
} // namespace files_test

namespace files_test
{
namespace
{

unsigned int use_count(const std::string &module)
{
    for (const emu::LoadedModule &m : emu::loaded_modules())
        if (m.name == module)
            return m.use_count;
    ADD_FAILURE() << module << " is not loaded";
    return 0;
}

TEST_F(FilesTest, TableWithAnOwnerHoldsItsModuleWhileAFileUsesIt)
{
    ASSERT_EQ(insmod("vfs_owned"), 0);
    const std::string path = node_for("vfs_owned", 0);
    long fd = open(path, O_RDONLY);
    ASSERT_GE(fd, 0);
    // One reference for the device and one for its table, as the kernel counts them.
    EXPECT_EQ(use_count("vfs_owned"), 2u);
    long copy = in(sh, [&] { return emu::sys_dup(static_cast<int>(fd)); });
    EXPECT_EQ(use_count("vfs_owned"), 2u);
    EXPECT_EQ(rmmod("vfs_owned"), -EWOULDBLOCK);
    EXPECT_EQ(close(fd), 0);
    EXPECT_EQ(use_count("vfs_owned"), 2u);
    EXPECT_EQ(close(copy), 0);
    EXPECT_EQ(use_count("vfs_owned"), 0u);
    // An open that finds no device takes nothing.
    ASSERT_EQ(
        mknod("/dev/far", S_IFCHR | 0600, static_cast<unsigned int>(major_of("vfs_owned")), 256),
        0);
    EXPECT_EQ(open("/dev/far", O_RDONLY), -ENXIO);
    EXPECT_EQ(use_count("vfs_owned"), 0u);
    EXPECT_EQ(rmmod("vfs_owned"), 0);
}

} // namespace
} // namespace files_test
