// Character-device registration: the majors the kernel chooses, taken majors, /proc/devices, and
// opening nodes that no registration covers.

#include "files_fixture.h"

namespace files_test
{
namespace
{

using ::testing::HasSubstr;

// Loads a module whose /proc file takes registration commands as text, so each test can drive
// register_chrdev from user space.
class ChrdevTest : public FilesTest
{
  protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no command is sent
        // without the module.
        FilesTest::SetUp();
        ASSERT_EQ(insmod("vfs_chrdev_ctl"), 0);
    }

    // Runs "reg MAJOR NAME" or "unreg MAJOR NAME": register_chrdev's result, 0 for unregister.
    long command(const std::string &cmd)
    {
        // The write reports how much of the line it took, not how the registration went: "reg 0 a"
        // plus its newline gives 8 even if the registration is refused. The outcome is read back
        // separately, and stol stops at whatever follows the number.
        const std::string line = cmd + "\n";
        EXPECT_EQ(echo("/proc/vfs_chrdev_ctl", line), static_cast<long>(line.size())) << cmd;
        return std::stol(cat("/proc/vfs_chrdev_ctl"));
    }
};

// Majors are padded to three columns, so the lines expected by the cases below need the same
// padding.
const std::string kernel_devices = "Character devices:\n  1 mem\n  5 /dev/tty\n  5 /dev/console\n";

// The result is the chosen major when the command asks for major 0, 0 when a given major is
// granted, or a negative errno.
struct Step {
    const char *command;
    long result;
};

// Steps run in order within one test, and later ones depend on the majors that earlier ones took
// or freed.
struct RegistrationCase {
    const char *name;
    std::vector<Step> steps;
    const char *devices; // the lines of /proc/devices after the kernel's own
};

class Registration : public ChrdevTest, public ::testing::WithParamInterface<RegistrationCase>
{
};

TEST_P(Registration, GivesTheKernelsResultsAndListsTheDevices)
{
    for (const Step &step : GetParam().steps)
        EXPECT_EQ(command(step.command), step.result) << step.command;
    // Comparing the whole text also checks the order of the lines and that a refused registration
    // left none behind.
    EXPECT_EQ(cat("/proc/devices"), kernel_devices + GetParam().devices);
}

const RegistrationCase registration_cases[] = {
    {"major_0_chooses_from_254_down",
     {{"reg 0 a", 254}, {"reg 0 b", 253}, {"reg 0 c", 252}},
     "252 c\n253 b\n254 a\n"},
    {"given_major_gives_0_then_busy", {{"reg 200 a", 0}, {"reg 200 b", -EBUSY}}, "200 a\n"},
    {"major_0_passes_a_taken_254", {{"reg 254 a", 0}, {"reg 0 b", 253}}, "253 b\n254 a\n"},
    {"freed_major_chosen_again",
     {{"reg 0 a", 254}, {"unreg 254 a", 0}, {"reg 0 b", 254}},
     "254 b\n"},
    {"unregister_does_not_compare_the_name",
     {{"reg 0 a", 254}, {"unreg 254 other", 0}, {"reg 254 b", 0}},
     "254 b\n"},
    {"unregister_of_a_free_major_changes_nothing",
     {{"reg 10 a", 0}, {"unreg 11 a", 0}, {"reg 11 b", 0}},
     " 10 a\n 11 b\n"},
    // Majors are hashed by major % 255: 509 fills the slot of 254, which major 0 then passes,
    // and the list goes by slot.
    {"major_above_254_shares_a_slot",
     {{"reg 509 big", 0}, {"reg 0 next", 253}, {"reg 254 small", 0}},
     "253 next\n254 small\n509 big\n"},
    // Registered at boot: mem on 1, /dev/tty and /dev/console on 5 (minors 0 and 1).
    {"kernel_majors_are_taken", {{"reg 1 a", -EBUSY}, {"reg 5 b", -EBUSY}}, ""},
    // 4096 % 255 is slot 16: taken once, as any major.
    {"major_beyond_a_device_number", {{"reg 4096 a", 0}, {"reg 4096 b", -EBUSY}}, "4096 a\n"},
    {"name_cut_at_63_characters",
     {{"reg 7 abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz", 0}},
     "  7 abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijk\n"},
};

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Chrdev, Registration, ::testing::ValuesIn(registration_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The search goes down from 254, so each call must return exactly the loop's major: 252
// registrations, 254 to 2 without 5.
TEST_F(ChrdevTest, MajorZeroIsBusyWhenEveryMajorIsTaken)
{
    // The kernel's own majors are passed.
    for (long major = 254; major >= 2; major--) {
        if (major == 5)
            continue;
        ASSERT_EQ(command("reg 0 d"), major);
    }
    EXPECT_EQ(command("reg 0 last"), -EBUSY);
    EXPECT_EQ(command("unreg 100 d"), 0);
    // 100 is now the one free major, so the search has to pass 254 to 101 to find it.
    EXPECT_EQ(command("reg 0 last"), 100);
}

TEST_F(ChrdevTest, MajorBeyondADeviceNumberIsListedAsGiven)
{
    // 0x7fffffff % 255 is slot 127.
    EXPECT_EQ(command("reg 0x7fffffff top"), 0);
    EXPECT_EQ(cat("/proc/devices"), kernel_devices + "2147483647 top\n");
}

// The slot is the int major % 255: from 2^31 on it is negative, before the table. The board writes
// the registration there and never lists it; here it is reported, and works as on the board.
TEST_F(ChrdevTest, MajorWithASlotBeforeTheTableIsReportedAndNotListed)
{
    EXPECT_EQ(command("reg -1 minus"), 0);
    EXPECT_THAT(emu::take_bug_reports(),
                ::testing::ElementsAre(HasSubstr("major 4294967295 (-1) has slot -1, before")));
    EXPECT_EQ(command("reg -1 again"), -EBUSY);
    EXPECT_EQ(cat("/proc/devices"), kernel_devices);
    ASSERT_EQ(mknod("/dev/high", S_IFCHR | 0600, 4095, 0), 0);
    long fd = open("/dev/high", O_RDONLY);
    EXPECT_GE(fd, 0);
    if (fd >= 0) {
        EXPECT_EQ(close(fd), 0);
    }
    EXPECT_EQ(command("unreg -1 minus"), 0);
    EXPECT_EQ(open("/dev/high", O_RDONLY), -ENXIO);
    emu::take_bug_reports();
}

// A registration is mapped at MKDEV(major, 0) in 32 bits, so a major above 4095 opens where its low
// 12 bits point: 4096 at major 0, and 0x7fffffff at 4095.
TEST_F(ChrdevTest, MajorBeyondADeviceNumberOpensAtItsLowBits)
{
    ASSERT_EQ(mknod("/dev/low", S_IFCHR | 0600, 0, 1), 0);
    ASSERT_EQ(mknod("/dev/high", S_IFCHR | 0600, 4095, 1), 0);
    EXPECT_EQ(open("/dev/low", O_RDONLY), -ENXIO);
    EXPECT_EQ(open("/dev/high", O_RDONLY), -ENXIO);

    ASSERT_EQ(command("reg 4096 low"), 0);
    ASSERT_EQ(command("reg 0x7fffffff high"), 0);
    for (const char *path : {"/dev/low", "/dev/high"}) {
        long fd = open(path, O_RDONLY);
        EXPECT_GE(fd, 0) << path;
        if (fd >= 0) {
            EXPECT_EQ(close(fd), 0);
        }
    }

    ASSERT_EQ(command("unreg 4096 low"), 0);
    EXPECT_EQ(open("/dev/low", O_RDONLY), -ENXIO);
}

// No "unreg" is sent, so the major can only come back through the unload itself.
TEST_F(ChrdevTest, UnloadGivesTheMajorsBack)
{
    EXPECT_EQ(command("reg 0 a"), 254);
    EXPECT_EQ(rmmod("vfs_chrdev_ctl"), 0);
    EXPECT_EQ(cat("/proc/devices"), kernel_devices);
}

struct OpenCase {
    const char *name;
    unsigned int type;
    unsigned int major; // 0: the major of "probe"
    unsigned int minor;
    long result;
};

class OpeningANode : public FilesTest, public ::testing::WithParamInterface<OpenCase>
{
};

TEST_P(OpeningANode, ReachesTheDriverOnlyForARegisteredCharacterDevice)
{
    ASSERT_EQ(insmod("vfs_probe"), 0);
    const OpenCase &c = GetParam();
    // The probe's major is known only after its module is loaded, so the table writes 0 and it is
    // looked up here.
    const unsigned int major = c.major ? c.major : static_cast<unsigned int>(major_of("vfs_probe"));
    ASSERT_EQ(mknod("/dev/node", c.type | 0600, major, c.minor), 0);
    long fd = open("/dev/node", O_RDWR);
    // Which descriptor was given doesn't matter, so any success counts as 0.
    EXPECT_EQ(fd < 0 ? fd : 0, c.result);
    if (fd >= 0) {
        EXPECT_EQ(close(fd), 0);
    }
}

// Minors 255 and 256 mark the edge of the range: the first reaches the driver, the second finds no
// device. The block, fifo and socket nodes carry the probe's own major, so their -ENXIO is due to
// the node's type.
const OpenCase node_open_cases[] = {
    {"registered_major", S_IFCHR, 0, 1, 0},
    {"major_nobody_registered", S_IFCHR, 42, 0, -ENXIO},
    {"minor_beyond_the_registered_range", S_IFCHR, 0, 256, -ENXIO},
    // The driver's own open refuses this minor.
    {"minor_the_driver_refuses", S_IFCHR, 0, 255, -ENODEV},
    {"block_node", S_IFBLK, 0, 0, -ENXIO},
    {"fifo_node", S_IFIFO, 0, 0, -ENXIO},
    {"socket_node", S_IFSOCK, 0, 0, -ENXIO},
};

INSTANTIATE_TEST_SUITE_P(Chrdev, OpeningANode, ::testing::ValuesIn(node_open_cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FilesTest, OpenAfterUnregisterFindsNoDevice)
{
    ASSERT_EQ(insmod("vfs_probe"), 0);
    const std::string path = node_for("vfs_probe", 1);
    long fd = open(path, O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(close(fd), 0);
    ASSERT_EQ(rmmod("vfs_probe"), 0);
    // The node outlives the driver, so the path is still found and the error is -ENXIO, not
    // -ENOENT.
    EXPECT_EQ(open(path, O_RDONLY), -ENXIO);
}

} // namespace
} // namespace files_test

namespace files_test
{
namespace
{

TEST_F(ChrdevTest, RegistrationFailsWhenMemoryIsShort)
{
    emu::fail_kmalloc_next("kernel");
    EXPECT_EQ(command("reg 0 a"), -ENOMEM);
    // Shows that the registration used up the injected failure, so -ENOMEM has no other cause.
    EXPECT_EQ(emu::injected_kmalloc_failures(), 1u);
    // The failure strikes once, and the refused attempt must not have kept 254.
    EXPECT_EQ(command("reg 0 a"), 254);
}

TEST_F(FilesTest, ProcEntryNotMadeWhenMemoryIsShort)
{
    // vfs_proc's first step, proc_mkdir, gets null and its init gives up.
    emu::fail_kmalloc_next("kernel");
    EXPECT_EQ(insmod("vfs_proc"), -ENOMEM);
    EXPECT_EQ(emu::injected_kmalloc_failures(), 1u);
    EXPECT_EQ(open("/proc/vfs_proc", O_RDONLY), -ENOENT);
}

} // namespace
} // namespace files_test
