// fstat64 and stat64: the board's struct stat64 of a device node, a directory, a proc file and a
// regular file, and their errors.

#include <emu/stat.h>

#include "files_fixture.h"

namespace files_test
{
namespace
{

class StatTest : public ProbeNodesTest
{
  protected:
    emu::Stat64 stat_at(long result)
    {
        EXPECT_EQ(result, 0);
        emu::Stat64 st{};
        EXPECT_EQ(emu::peek(sh, buffer(sh), &st, sizeof st), static_cast<long>(sizeof st));
        return st;
    }
    long fstat(long fd)
    {
        return in(sh, [&] { return emu::sys_fstat64(static_cast<int>(fd), buffer(sh)); });
    }
    long stat(const char *path, emu::UserAddr to = 0)
    {
        return in(sh, [&] { return emu::sys_stat64(path, to ? to : buffer(sh)); });
    }
};

TEST_F(StatTest, DeviceNodeHasItsModeAndNumberInMknodsEncoding)
{
    const auto major = static_cast<unsigned int>(major_of("vfs_probe"));
    // A minor above 255 shows the encoding's split: bits 0-7, then 20-31.
    ASSERT_EQ(mknod("/dev/wide", S_IFCHR | 0640, major, 0x123), 0);
    long fd = open(paths[1], O_RDONLY);
    ASSERT_GE(fd, 0);
    emu::Stat64 st = stat_at(fstat(fd));
    EXPECT_EQ(st.mode, static_cast<std::uint32_t>(S_IFCHR | 0600));
    EXPECT_EQ(st.rdev, emu::make_dev(major, 1));
    EXPECT_EQ(st.nlink, 1u);
    EXPECT_EQ(st.size, 0);
    EXPECT_EQ(st.blksize, 4096u);
    EXPECT_NE(st.ino, 0u);
    EXPECT_EQ(stat_at(stat(paths[1].c_str())).ino, st.ino);
    EXPECT_EQ(stat_at(stat("/dev/wide")).rdev, (major << 8) | 0x23 | (0x100u << 12));
    EXPECT_EQ(close(fd), 0);
}

TEST_F(StatTest, DirectoriesProcAndRegularFiles)
{
    emu::Stat64 dev = stat_at(stat("/dev"));
    EXPECT_EQ(dev.mode & S_IFMT, static_cast<std::uint32_t>(S_IFDIR));
    EXPECT_EQ(dev.nlink, 2u);
    // A directory counts its own entry, its "." and each subdirectory's "..".
    EXPECT_EQ(stat_at(stat("/")).nlink, 2u + 2u);

    emu::Stat64 proc = stat_at(stat("/proc/vfs_probe"));
    EXPECT_EQ(proc.mode & S_IFMT, static_cast<std::uint32_t>(S_IFREG));
    EXPECT_EQ(proc.blksize, 1024u);
    EXPECT_NE(proc.dev, dev.dev);

    long fd = open("/tmpfile", O_WRONLY | O_CREAT);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write(fd, "twelve bytes"), 12);
    EXPECT_EQ(stat_at(fstat(fd)).size, 12);
    EXPECT_EQ(close(fd), 0);
}

TEST_F(StatTest, Errors)
{
    EXPECT_EQ(fstat(9), -EBADF);
    EXPECT_EQ(stat("/dev/none"), -ENOENT);
    EXPECT_EQ(stat("/dev/tolm0/x"), -ENOENT);
    EXPECT_EQ(stat((paths[1] + "/x").c_str()), -ENOTDIR);
    long fd = open(paths[1], O_RDONLY);
    EXPECT_EQ(in(sh, [&] { return emu::sys_fstat64(static_cast<int>(fd), 0x80000000u); }), -EFAULT);
    EXPECT_EQ(in(sh, [&] { return emu::sys_fstat64(static_cast<int>(fd), 0); }), -EFAULT);
    EXPECT_EQ(close(fd), 0);
}

TEST_F(StatTest, UnlinkedNodeStaysStatableThroughItsFile)
{
    long fd = open(paths[1], O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(in(sh, [&] { return emu::sys_unlink(paths[1].c_str()); }), 0);
    EXPECT_EQ(stat(paths[1].c_str()), -ENOENT);
    EXPECT_EQ(stat_at(fstat(fd)).mode, static_cast<std::uint32_t>(S_IFCHR | 0600));
    EXPECT_EQ(close(fd), 0);
}

} // namespace
} // namespace files_test
