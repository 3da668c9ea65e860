// procfs: read_proc served at the reader's offset in each of its protocols, write_proc, entry modes
// and paths, and entries removed while open.

#include "files_fixture.h"

namespace files_test
{
namespace
{

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Loads a module that fills /proc/vfs_proc and checks reads, writes, modes, listings and removal
// through file system calls made in sh. Several entries serve these same 12 bytes by different
// protocols, so one set of read tests fits them. Tests change the module's state by writing
// commands such as "remove twin" to its ctl entry, and SetUp loads the module afresh for each
// test. The last test takes the base fixture instead, so that /proc/devices starts with the
// kernel's own devices.
const std::string text = "hello world\n";

class ProcTest : public FilesTest
{
  protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        ASSERT_EQ(insmod("vfs_proc"), 0);
        // The duplicate name vfs_proc registers on purpose.
        load_warnings = emu::take_bug_reports();
    }

    long lseek(long fd, std::int32_t offset, int whence)
    {
        return in(sh, [&] { return emu::sys_lseek(static_cast<int>(fd), offset, whence); });
    }

    // Reports raised by loading the module. Taking them out in SetUp leaves none behind, which
    // lets the unload test expect an empty list.
    std::vector<std::string> load_warnings;
};

class ProcRead : public ProcTest, public ::testing::WithParamInterface<const char *>
{
};

// Reads k bytes and then the rest, on a fresh file each time so that the offset starts at 0. With
// k = 5 the parts are "hello" and the 7 bytes after it; k = 0 must not use up any text, and k = 13
// asks for one byte more than there is.
TEST_P(ProcRead, SplitAtEveryOffsetGivesTheWholeText)
{
    const std::string path = std::string("/proc/") + GetParam();
    for (std::size_t k = 0; k <= text.size() + 1; k++) {
        SCOPED_TRACE(k);
        long fd = open(path, O_RDONLY);
        ASSERT_GE(fd, 0);
        std::string first, rest;
        EXPECT_EQ(read(fd, static_cast<std::uint32_t>(k), &first),
                  static_cast<long>(std::min(k, text.size())));
        EXPECT_EQ(first, text.substr(0, k));
        EXPECT_EQ(read(fd, 64, &rest), static_cast<long>(text.size() - first.size()));
        EXPECT_EQ(rest, text.substr(first.size()));
        EXPECT_EQ(read(fd, 64), 0);
        EXPECT_EQ(close(fd), 0);
    }
}

// Uses one descriptor throughout, since each seek sets the offset anew whatever the last read
// left. Positions 13 and 14 lie past the end: the seek succeeds and the read gives 0.
TEST_P(ProcRead, AfterSeekingToEveryOffsetGivesTheRest)
{
    const std::string path = std::string("/proc/") + GetParam();
    long fd = open(path, O_RDONLY);
    ASSERT_GE(fd, 0);
    for (std::size_t k = 0; k <= text.size() + 2; k++) {
        SCOPED_TRACE(k);
        ASSERT_EQ(lseek(fd, static_cast<std::int32_t>(k), 0), static_cast<long>(k));
        std::string part;
        // substr throws when k is greater than the size, so the empty string is chosen here
        // instead.
        const std::string expected = k < text.size() ? text.substr(k) : "";
        EXPECT_EQ(read(fd, 64, &part), static_cast<long>(expected.size()));
        EXPECT_EQ(part, expected);
    }
    EXPECT_EQ(close(fd), 0);
}

INSTANTIATE_TEST_SUITE_P(Proc, ProcRead,
                         ::testing::Values("vfs_proc/whole", "vfs_proc/whole_eof",
                                           "vfs_proc/chunks", "vfs_proc/sub/leaf",
                                           "driver/vfs_proc"),
                         [](const auto &info) {
                             // Test names may not contain a slash, so driver/vfs_proc becomes
                             // driver_vfs_proc.
                             std::string name = info.param;
                             for (char &ch : name)
                                 if (ch == '/')
                                     ch = '_';
                             return name;
                         });

TEST_F(ProcTest, ReadsThroughStartCountRecordsNotBytes)
{
    long fd = open("/proc/vfs_proc/records", O_RDONLY);
    std::string part;
    // Three records of 2, 3 and 4 bytes make 9, yet the file position goes up by 3. A seek to 1
    // therefore lands on "bb", the second record.
    EXPECT_EQ(read(fd, 64, &part), 9);
    EXPECT_EQ(part, "a\nbb\nccc\n");
    EXPECT_EQ(emu::open_files(sh)[3].pos, 3); // records, not bytes
    EXPECT_EQ(read(fd, 64), 0);

    ASSERT_EQ(lseek(fd, 1, 0), 1);
    EXPECT_EQ(read(fd, 3, &part), 3);
    EXPECT_EQ(part, "bb\n");
    // A record longer than the count: the reader gets what fits, and the kernel says so.
    ASSERT_EQ(lseek(fd, 2, 0), 2);
    EXPECT_EQ(read(fd, 2, &part), 2);
    EXPECT_EQ(part, "cc");
    EXPECT_THAT(new_log(), Contains("proc_file_read: Read count exceeded"));
    EXPECT_EQ(close(fd), 0);
}

TEST_F(ProcTest, ReadProcErrorIsTheReadsResult)
{
    long fd = open("/proc/vfs_proc/failing", O_RDONLY);
    EXPECT_EQ(read(fd, 64), -ENOMEM);
    EXPECT_EQ(close(fd), 0);
}

TEST_F(ProcTest, AReadIntoBadMemoryFailsOrStopsAtTheUnmappedPage)
{
    long fd = open("/proc/vfs_proc/whole", O_RDONLY);
    EXPECT_EQ(in(sh, [&] { return emu::sys_read(static_cast<int>(fd), 0x80000000u, 4); }), -EFAULT);
    // Into the last 4 bytes of the buffer: the copy stops at the unmapped page.
    const emu::UserAddr tail = buffer(sh) + buffer_size - 4;
    // Gives the number of bytes copied before the fault, not -EFAULT. They are the first 4 of the
    // text, so the failed read above left the position at 0.
    EXPECT_EQ(in(sh, [&] { return emu::sys_read(static_cast<int>(fd), tail, 64); }), 4);
    EXPECT_EQ(peek(sh, tail, 4), "hell");
}

struct WriteCase {
    const char *name;
    const char *path;
    long result;
};

class ProcWrite : public ProcTest, public ::testing::WithParamInterface<WriteCase>
{
};

// A write that is taken returns its full length, 3 for "abc". Without a handler the open succeeds
// and it is the write that gives -EIO.
TEST_P(ProcWrite, IsTakenByWriteProcOrFailsWithEio)
{
    EXPECT_EQ(echo(GetParam().path, "abc"), GetParam().result);
}

const WriteCase write_cases[] = {
    {"write_proc", "/proc/vfs_proc/stored", 3},
    {"no_write_proc", "/proc/vfs_proc/whole", -EIO},
    // Processes run as root: an entry without write permission still opens for writing.
    {"no_write_proc_read_only_mode", "/proc/vfs_proc/chunks", -EIO},
    {"kernel_text", "/proc/devices", -EIO},
};

INSTANTIATE_TEST_SUITE_P(Proc, ProcWrite, ::testing::ValuesIn(write_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ProcTest, WrittenTextReadsBack)
{
    ASSERT_EQ(echo("/proc/vfs_proc/stored", "abc"), 3);
    EXPECT_EQ(cat("/proc/vfs_proc/stored"), "abc");
    // An entry with write_proc and no read_proc reads as empty.
    EXPECT_EQ(cat("/proc/vfs_proc/ctl"), "");
}

struct ModeCase {
    const char *path;
    unsigned int mode;
};

class ProcEntryMode : public ProcTest, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(ProcEntryMode, FollowsTheModeItWasCreatedWith)
{
    emu::NodeInfo info{};
    ASSERT_EQ(emu::stat_node(GetParam().path, &info), 0);
    EXPECT_EQ(info.mode, GetParam().mode) << std::oct << info.mode;
}

const ModeCase mode_cases[] = {
    {"/proc/vfs_proc/whole", S_IFREG | 0444},  // mode 0: a regular file readable by all
    {"/proc/vfs_proc/stored", S_IFREG | 0644}, // permission bits alone: a regular file
    {"/proc/vfs_proc/ctl", S_IFREG | 0200},    {"/proc/vfs_proc", S_IFDIR | 0555},
    {"/proc/driver", S_IFDIR | 0555},          {"/proc/devices", S_IFREG | 0444},
};

INSTANTIATE_TEST_SUITE_P(Proc, ProcEntryMode, ::testing::ValuesIn(mode_cases),
                         [](const auto &info) {
                             std::string name = info.param.path + 1;
                             for (char &ch : name)
                                 if (ch == '/')
                                     ch = '_';
                             return name;
                         });

TEST_F(ProcTest, CreationNeedsEveryDirectoryOnThePath)
{
    EXPECT_EQ(cat("/proc/vfs_proc/results"), "missing_dir=1 file_as_dir=1\n");
    EXPECT_EQ(open("/proc/no_such_dir", O_RDONLY), -ENOENT);
}

TEST_F(ProcTest, DuplicateNameIsWarnedAboutAndTheNewerEntryFound)
{
    EXPECT_THAT(new_log(), Contains("proc_dir_entry 'vfs_proc/twin' already registered"));
    EXPECT_THAT(load_warnings, ElementsAre(HasSubstr("WARNING")));
    // The write reaches the newer twin, and "remove twin" takes away just that one, so the older
    // entry is found from then on and reads as text.
    ASSERT_EQ(echo("/proc/vfs_proc/twin", "xyz"), 3);
    EXPECT_EQ(cat("/proc/vfs_proc/twin"), "xyz");
    ASSERT_EQ(echo("/proc/vfs_proc/ctl", "remove twin"), 11);
    EXPECT_EQ(cat("/proc/vfs_proc/twin"), text);
}

// The descriptor outlives the entry: read and write give -EIO and lseek gives -EINVAL, while a new
// open no longer finds the name. close still succeeds, so the file can be released after its entry
// is gone.
TEST_F(ProcTest, AnEntryRemovedWhileOpenFailsTheCallsOnItsFile)
{
    long fd = open("/proc/vfs_proc/stored", O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(echo("/proc/vfs_proc/ctl", "remove stored"), 13);
    EXPECT_EQ(read(fd, 64), -EIO);
    EXPECT_EQ(write(fd, "abc"), -EIO);
    EXPECT_EQ(lseek(fd, 0, 0), -EINVAL);
    EXPECT_EQ(open("/proc/vfs_proc/stored", O_RDONLY), -ENOENT);
    EXPECT_EQ(close(fd), 0);
    // A removal of what is not there does nothing.
    EXPECT_EQ(echo("/proc/vfs_proc/ctl", "remove stored"), 13);
}

TEST_F(ProcTest, DirectoryListsNewestFirst)
{
    std::vector<emu::NodeInfo> entries;
    ASSERT_EQ(emu::list_dir("/proc/vfs_proc/sub", &entries), 0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "leaf");
    // The vector is reused, and the list expected below has no "leaf": the call replaces what the
    // vector held, and a directory's listing leaves out the entries of its subdirectories.
    ASSERT_EQ(emu::list_dir("/proc/vfs_proc", &entries), 0);
    std::vector<std::string> names;
    for (const emu::NodeInfo &e : entries)
        names.push_back(e.name);
    // Both entries of the duplicate name are listed.
    EXPECT_THAT(names, ElementsAre("results", "twin", "twin", "sub", "ctl", "stored", "failing",
                                   "records", "chunks", "whole_eof", "whole"));
}

TEST_F(ProcTest, UnloadRemovesTheEntries)
{
    ASSERT_EQ(rmmod("vfs_proc"), 0);
    // The module has entries in its own directory and under /proc/driver, so both places are
    // checked.
    EXPECT_EQ(open("/proc/vfs_proc", O_RDONLY), -ENOENT);
    EXPECT_EQ(open("/proc/driver/vfs_proc", O_RDONLY), -ENOENT);
    EXPECT_THAT(emu::take_bug_reports(), ::testing::IsEmpty());
}

// The order goes by major and not by loading: vfs_probe is loaded first, but its 254 comes after
// the 12 given to vfs_owned. Majors are padded to three columns, hence the space before 12.
TEST_F(FilesTest, DevicesListsTheRegisteredDevices)
{
    // The kernel's own: the memory devices and the terminals.
    const std::string boot = "Character devices:\n  1 mem\n  5 /dev/tty\n  5 /dev/console\n";
    EXPECT_EQ(cat("/proc/devices"), boot);
    ASSERT_EQ(insmod("vfs_probe"), 0);
    ASSERT_EQ(insmod("vfs_owned", "major=12"), 0);
    EXPECT_EQ(cat("/proc/devices"), boot + " 12 vfs_owned\n254 vfs_probe\n");
}

} // namespace
} // namespace files_test
