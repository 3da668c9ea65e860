// The file tree: path lookup, device nodes, directories and regular files, and what the proc tree
// refuses.

#include "files_fixture.h"

namespace files_test
{
namespace
{

using ::testing::ElementsAre;

// Runs one system call per table row against a small prepared tree and compares what it returns
// with the row's expected result. SetUp makes a device node, an empty regular file and an empty
// directory under /dev, then run() turns the row's Op into the call, with fixed flags and modes
// except where the row supplies the mode. SetUp asserts that it can create its names, so every row
// needs a tree without them. The separate tests further down need several calls in order: they
// cover node attributes and listings, opening directories, file contents and offsets, and the
// descriptor limit.
enum class Op { open, create, create_excl, mknod_chr, mknod_mode, unlink, mkdir, rmdir };

// One row of the table. The result is the raw return value: a descriptor for an open that
// succeeds, 0 for other successes, a negative errno for a failure.
struct TreeCase {
    const char *name;
    Op op;
    // May be null, as in open_no_path, so it must reach the call as a plain pointer: building a
    // std::string from it would be undefined.
    const char *path;
    long result;
    unsigned int mode = 0; // for mknod_mode
};

class TreeOperation : public FilesTest, public ::testing::WithParamInterface<TreeCase>
{
  protected:
    // Prepares the three kinds of entry the rows use: a node, a file and a directory. The asserts
    // stop a row from running on a half-built tree.
    void SetUp() override
    {
        FilesTest::SetUp();
        // The rows expect -ENXIO when this node is opened: it exists in the tree, but no driver is
        // registered for its number.
        ASSERT_EQ(mknod("/dev/node", S_IFCHR | 0600, 42, 0), 0);
        long fd = open("/dev/file", O_WRONLY | O_CREAT);
        ASSERT_GE(fd, 0);
        // Gives descriptor 3 back. Were it left open, the rows that expect 3 would get 4.
        ASSERT_EQ(close(fd), 0);
        ASSERT_EQ(in(sh, [] { return emu::sys_mkdir("/dev/dir", 0755); }), 0);
    }

    // Makes the call the row asks for and returns its value unchanged, so errors and descriptors
    // are compared in the same way.
    long run(const TreeCase &c)
    {
        const char *path = c.path;
        switch (c.op) {
        case Op::open:
            return in(sh, [&] { return emu::sys_open(path, O_RDONLY); });
        case Op::create:
            return open(path, O_RDWR | O_CREAT);
        case Op::create_excl:
            return open(path, O_RDWR | O_CREAT | O_EXCL);
        // The minor differs from that of /dev/node, so mknod_existing fails because the path is
        // taken, not because the number is.
        case Op::mknod_chr:
            return mknod(path, S_IFCHR | 0600, 42, 1);
        // Passes the row's mode whole, type bits included, so that a directory type, an unknown
        // type and a regular file can be tried.
        case Op::mknod_mode:
            return mknod(path, c.mode, 0, 0);
        case Op::unlink:
            return in(sh, [&] { return emu::sys_unlink(path); });
        case Op::mkdir:
            return in(sh, [&] { return emu::sys_mkdir(path, 0755); });
        case Op::rmdir:
            return in(sh, [&] { return emu::sys_rmdir(path); });
        }
        // Reached only by a value outside the enumerators, since each case returns.
        return 0;
    }
};

TEST_P(TreeOperation, GivesTheKernelsResult)
{
    long result = run(GetParam());
    // Opens that succeed give the lowest free descriptor, 3 (0, 1 and 2 are the console).
    EXPECT_EQ(result, GetParam().result);
}

// The last component has 256 characters, one more than the usual limit of 255, while the whole
// path stays short. It must be defined before the table, which stores its c_str() pointer: objects
// in one source file are initialized in order.
const std::string long_name = "/dev/" + std::string(256, 'n');

// Many rows differ in one detail of the path, so the errno shows which check comes first. For
// example, "/dev/../dev/./dir/../file" goes up to the root, back into /dev, into dir and out
// again, and ends at the prepared file. A trailing slash on a missing name gives -EISDIR for a
// creating open but -ENOENT for mknod, and a new name in /proc gives -EACCES for open but -EPERM
// for mknod.
const TreeCase tree_cases[] = {
    {"open_missing", Op::open, "/dev/missing", -ENOENT},
    {"open_empty_path", Op::open, "", -ENOENT},
    {"open_no_path", Op::open, nullptr, -EFAULT},
    {"open_through_a_device_node", Op::open, "/dev/node/x", -ENOTDIR},
    {"open_device_node_with_trailing_slash", Op::open, "/dev/node/", -ENOTDIR},
    {"open_unregistered_device", Op::open, "/dev/node", -ENXIO},
    {"open_with_dot_and_dotdot", Op::open, "/dev/../dev/./dir/../file", 3},
    {"open_relative_from_the_root", Op::open, "dev//file", 3},
    {"open_directory", Op::open, "/dev/dir/", 3},
    {"open_name_too_long", Op::open, long_name.c_str(), -ENAMETOOLONG},
    {"create_new", Op::create, "/dev/new", 3},
    {"create_existing_opens_it", Op::create, "/dev/file", 3},
    {"create_exclusive_existing", Op::create_excl, "/dev/file", -EEXIST},
    {"create_directory", Op::create, "/dev/dir", -EISDIR},
    {"create_with_trailing_slash", Op::create, "/dev/new/", -EISDIR},
    {"create_in_proc", Op::create, "/proc/new", -EACCES},
    {"create_in_missing_directory", Op::create, "/dev/missing/new", -ENOENT},
    {"mknod_new", Op::mknod_chr, "/dev/dir/n", 0},
    {"mknod_existing", Op::mknod_chr, "/dev/node", -EEXIST},
    {"mknod_root", Op::mknod_chr, "/", -EEXIST},
    {"mknod_missing_directory", Op::mknod_chr, "/dev/missing/n", -ENOENT},
    {"mknod_under_a_node", Op::mknod_chr, "/dev/node/n", -ENOTDIR},
    {"mknod_trailing_slash", Op::mknod_chr, "/dev/n/", -ENOENT},
    {"mknod_in_proc", Op::mknod_chr, "/proc/n", -EPERM},
    {"mknod_directory", Op::mknod_mode, "/dev/d", -EPERM, S_IFDIR | 0755},
    {"mknod_bad_type", Op::mknod_mode, "/dev/d", -EINVAL, 0070000},
    {"mknod_regular", Op::mknod_mode, "/dev/r", 0, S_IFREG | 0644},
    {"unlink_node", Op::unlink, "/dev/node", 0},
    {"unlink_missing", Op::unlink, "/dev/missing", -ENOENT},
    {"unlink_directory", Op::unlink, "/dev/dir", -EISDIR},
    {"unlink_dot", Op::unlink, "/dev/.", -EISDIR},
    {"unlink_with_trailing_slash", Op::unlink, "/dev/node/", -ENOTDIR},
    {"unlink_in_proc", Op::unlink, "/proc/devices", -EPERM},
    {"mkdir_existing", Op::mkdir, "/dev/dir", -EEXIST},
    {"mkdir_in_proc", Op::mkdir, "/proc/d", -EPERM},
    {"rmdir_empty", Op::rmdir, "/dev/dir", 0},
    {"rmdir_not_empty", Op::rmdir, "/dev", -ENOTEMPTY},
    {"rmdir_a_file", Op::rmdir, "/dev/file", -ENOTDIR},
    {"rmdir_proc_mount_point", Op::rmdir, "/proc", -EBUSY},
    {"rmdir_in_proc", Op::rmdir, "/proc/driver", -EPERM},
    {"rmdir_dot", Op::rmdir, "/dev/dir/.", -EINVAL},
    {"rmdir_dotdot", Op::rmdir, "/dev/dir/..", -ENOTEMPTY},
    {"rmdir_root", Op::rmdir, "/", -EBUSY},
};

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tree, TreeOperation, ::testing::ValuesIn(tree_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FilesTest, NodesShowTheirTypeModeAndNumber)
{
    ASSERT_EQ(mknod("/dev/tolm1", S_IFCHR | 0666, 254, 1), 0);
    // Both numbers are too large for eight bits, so a device number cut to the old 8-bit halves
    // would fail the checks below.
    ASSERT_EQ(mknod("/dev/big", S_IFCHR | 0600, 4095, 300), 0);
    emu::NodeInfo info{};
    ASSERT_EQ(emu::stat_node("/dev/tolm1", &info), 0);
    // The process's umask (022) applies.
    EXPECT_EQ(info.mode, S_IFCHR | 0644u);
    EXPECT_EQ(info.major, 254u);
    EXPECT_EQ(info.minor, 1u);
    ASSERT_EQ(emu::stat_node("/dev/big", &info), 0);
    EXPECT_EQ(info.major, 4095u);
    EXPECT_EQ(info.minor, 300u);

    std::vector<emu::NodeInfo> entries;
    ASSERT_EQ(emu::list_dir("/dev", &entries), 0);
    std::vector<std::string> names;
    for (const emu::NodeInfo &e : entries)
        names.push_back(e.name);
    // The order matters: the node made last comes first, and both new nodes come before the
    // entries that were already there.
    EXPECT_THAT(names, ElementsAre("big", "tolm1", "console", "tty", "null"));
    EXPECT_EQ(emu::list_dir("/dev/tolm1", &entries), -ENOTDIR);
    EXPECT_EQ(emu::list_dir("/nowhere", &entries), -ENOENT);
}

TEST_F(FilesTest, DirectoryOpensForReadingOnly)
{
    EXPECT_EQ(open("/dev", O_WRONLY), -EISDIR);
    // O_ACCMODE has both access bits set, which is neither plain reading nor plain writing; a
    // directory refuses it as it refuses writing.
    EXPECT_EQ(open("/dev", O_ACCMODE), -EISDIR);
    // Truncating would change the directory, so O_TRUNC is refused even with read-only access.
    EXPECT_EQ(open("/dev", O_RDONLY | O_TRUNC), -EISDIR);
    long fd = open("/dev", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // The open succeeds, but the descriptor can't be read as a byte stream.
    EXPECT_EQ(read(fd, 16), -EISDIR);
    EXPECT_EQ(open("/proc/devices", O_RDONLY | O_DIRECTORY), -ENOTDIR);
}

TEST_F(FilesTest, RegularFileKeepsWhatIsWritten)
{
    long fd = open("/dev/notes", O_RDWR | O_CREAT);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(write(fd, "hello"), 5);
    // The whence values are 0 from the start, 1 from the current offset and 2 from the end.
    auto seek = [&](long f, std::int32_t off, int whence) {
        return in(sh, [&] { return emu::sys_lseek(static_cast<int>(f), off, whence); });
    };
    EXPECT_EQ(seek(fd, 1, 0), 1);
    // Starting at offset 1, this replaces "el" and leaves the offset at 3. The file doesn't grow,
    // so the seek to its end gives 5.
    EXPECT_EQ(write(fd, "EL"), 2);
    EXPECT_EQ(seek(fd, 0, 2), 5);
    // From offset 5, going back 6 would give -1, which is refused. The next seek fails because 3
    // is no valid whence.
    EXPECT_EQ(seek(fd, -6, 1), -EINVAL);
    EXPECT_EQ(seek(fd, 0, 3), -EINVAL);
    EXPECT_EQ(close(fd), 0);
    EXPECT_EQ(cat("/dev/notes"), "hELlo");

    // A new open starts at offset 0, so without O_APPEND the "!" would replace the "h".
    fd = open("/dev/notes", O_WRONLY | O_APPEND);
    EXPECT_EQ(write(fd, "!"), 1);
    EXPECT_EQ(close(fd), 0);
    EXPECT_EQ(cat("/dev/notes"), "hELlo!");

    // The open itself empties the file; nothing is written before the close.
    fd = open("/dev/notes", O_WRONLY | O_TRUNC);
    EXPECT_EQ(close(fd), 0);
    EXPECT_EQ(cat("/dev/notes"), "");
    emu::NodeInfo info{};
    ASSERT_EQ(emu::stat_node("/dev/notes", &info), 0);
    EXPECT_EQ(info.mode, S_IFREG | 0644u);
}

TEST_F(FilesTest, AProcessHasAtMost1024Descriptors)
{
    long fd = 0;
    // Descriptors 0, 1 and 2 are taken, so 1021 opens fill 3 to 1023 and make 1024 in all.
    for (int i = 3; i < 1024; i++)
        ASSERT_EQ(fd = open("/dev", O_RDONLY), i);
    EXPECT_EQ(open("/dev", O_RDONLY), -EMFILE);
    EXPECT_EQ(in(sh, [] { return emu::sys_dup(0); }), -EMFILE);
    // Frees one slot in the middle. The dup that failed before now succeeds and gets exactly this
    // number, the lowest free one.
    EXPECT_EQ(close(5), 0);
    EXPECT_EQ(in(sh, [] { return emu::sys_dup(0); }), 5);
}

} // namespace
} // namespace files_test
