// Regular files kept in memory: a sparse file costs only its written pages, and the writes of a
// file opened without O_LARGEFILE stop at 2^31 - 1 bytes, as generic_write_checks stops them.

#include "files_fixture.h"

namespace files_test
{
namespace
{

constexpr std::int64_t max_non_lfs = (std::int64_t{1} << 31) - 1;
// The 32-bit board's largest file: a page times 2^31, less one byte.
constexpr std::int64_t max_lfs = (std::int64_t{4096} << 31) - 1;

class RamfsTest : public FilesTest
{
  protected:
    long seek(long fd, std::int32_t offset, int whence)
    {
        return in(sh, [&] { return emu::sys_lseek(static_cast<int>(fd), offset, whence); });
    }

    // Moves the file position to pos in steps the board's 32-bit lseek can take: SEEK_SET, then
    // SEEK_CUR, which moves the position even when the result is too large to return.
    void seek_to(long fd, std::int64_t pos)
    {
        std::int64_t step = std::min<std::int64_t>(pos, INT32_MAX);
        ASSERT_EQ(seek(fd, static_cast<std::int32_t>(step), 0), step);
        for (pos -= step; pos > 0; pos -= step) {
            step = std::min<std::int64_t>(pos, INT32_MAX);
            seek(fd, static_cast<std::int32_t>(step), 1);
        }
    }

    std::int64_t size_of(const std::string &path)
    {
        emu::NodeInfo info{};
        EXPECT_EQ(emu::stat_node(path.c_str(), &info), 0);
        return info.size;
    }

    // pread as user code would: seek, then read.
    std::string read_at(long fd, std::int64_t pos, std::uint32_t count)
    {
        seek_to(fd, pos);
        std::string text;
        read(fd, count, &text);
        return text;
    }
};

struct LimitCase {
    const char *name;
    int flags;
    std::int64_t pos;
    const char *data;
    long result; // of the write
    std::int64_t size;
};

class RamfsLimitTest : public RamfsTest, public ::testing::WithParamInterface<LimitCase>
{
};

TEST_P(RamfsLimitTest, WriteFarIntoTheFile)
{
    const LimitCase &c = GetParam();
    long fd = open("/notes", O_RDWR | O_CREAT | c.flags);
    ASSERT_GE(fd, 0);
    seek_to(fd, c.pos);
    EXPECT_EQ(write(fd, c.data), c.result);
    EXPECT_EQ(size_of("/notes"), c.size);
}

const LimitCase limit_cases[] = {
    {"below_the_limit", 0, max_non_lfs - 3, "ab", 2, max_non_lfs - 1},
    {"cut_at_the_limit", 0, max_non_lfs - 2, "abcdef", 2, max_non_lfs},
    {"at_the_limit", 0, max_non_lfs, "a", -EFBIG, 0},
    {"empty_write_at_the_limit", 0, max_non_lfs, "", 0, 0},
    {"past_the_limit", 0, std::int64_t{1} << 32, "a", -EFBIG, 0},
    {"largefile_past_the_limit", O_LARGEFILE, std::int64_t{1} << 32, "ab", 2,
     (std::int64_t{1} << 32) + 2},
    {"largefile_cut_at_its_largest", O_LARGEFILE, max_lfs - 1, "abc", 1, max_lfs},
    {"largefile_at_its_largest", O_LARGEFILE, max_lfs, "a", -EFBIG, 0},
};

INSTANTIATE_TEST_SUITE_P(Files, RamfsLimitTest, ::testing::ValuesIn(limit_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RamfsTest, HolesReadAsZeros)
{
    long fd = open("/notes", O_RDWR | O_CREAT | O_LARGEFILE);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "head"), 4);
    const std::int64_t far = (std::int64_t{1} << 40) + 4094;
    seek_to(fd, far);
    ASSERT_EQ(write(fd, "tail"), 4);
    EXPECT_EQ(size_of("/notes"), far + 4);
    EXPECT_EQ(read_at(fd, 0, 6), std::string("head\0\0", 6));
    EXPECT_EQ(read_at(fd, far - 2, 16), std::string("\0\0tail", 6));
    EXPECT_EQ(read_at(fd, far / 2, 3), std::string(3, '\0'));
    // A write over a hole and a page boundary keeps what was around it.
    seek_to(fd, far + 2);
    ASSERT_EQ(write(fd, "ILS"), 3);
    EXPECT_EQ(read_at(fd, far, 8), "taILS");
    // Truncation drops every page.
    EXPECT_EQ(close(fd), 0);
    fd = open("/notes", O_RDWR | O_TRUNC);
    EXPECT_EQ(size_of("/notes"), 0);
    EXPECT_EQ(read_at(fd, 0, 8), "");
}

} // namespace
} // namespace files_test
