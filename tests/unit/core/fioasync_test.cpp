/*
 * Switches FIOASYNC on and off on a character device whose fasync handler records its calls, once
 * with a handler that leaves f_flags alone and once with one that updates it. Each request goes
 * through user memory: fioasync writes the int to a mapped page of sh and passes its address to
 * the ioctl. The tests then compare the recorded calls with the flags of the open file.
 */
#include <gtest/gtest.h>

#include <emu/fs.h>
#include <emu/memory.h>
#include "kernel_test.h"
#include "linux/errno.h"
#include "linux/fs.h"
#include "linux/ioctl.h"

// FIOASYNC hands the change to the file's fasync, which alone sets or clears FASYNC (as
// fasync_helper does); the VFS only asks it when the flag would change.

namespace
{

using namespace kernel;

struct Fasync {
    int calls = 0;
    // -1 means not called yet, since the handler is given 0 or 1 here.
    int last_on = -1;
    bool sets_flag = false;
} fasync_seen;

int probe_fasync(int, struct file *filp, int on)
{
    fasync_seen.calls++;
    fasync_seen.last_on = on;
    if (fasync_seen.sets_flag) {
        if (on)
            filp->f_flags |= FASYNC;
        else
            filp->f_flags &= ~static_cast<unsigned int>(FASYNC);
    }
    return 0;
}

const struct file_operations fasync_fops = {.fasync = probe_fasync};

class Fioasync : public KernelTest
{
  protected:
    void SetUp() override
    {
        KernelTest::SetUp();
        sh = emu::spawn("sh");
        long major = syscall_in(sh, [] {
                         fasync_seen = Fasync{};
                         return static_cast<long>(register_chrdev(0, "fasync", &fasync_fops));
                     }).value;
        ASSERT_GT(major, 0);
        arg = static_cast<emu::UserAddr>(
            emu::map(sh, 0, emu::page_size, emu::prot_read | emu::prot_write));
        fd = emu::run(sh, [major] {
                 // A failed mknod leaves its error in fd, so the check below catches either step.
                 long err = emu::sys_mknod("/dev/fasync", S_IFCHR | 0600,
                                           emu::make_dev(static_cast<unsigned>(major), 0));
                 return err ? err : emu::sys_open("/dev/fasync", O_RDONLY);
             }).value;
        ASSERT_GE(fd, 0);
    }

    long fioasync(int on)
    {
        EXPECT_EQ(emu::poke(sh, arg, &on, sizeof on), 4);
        return emu::run(sh, [this] { return emu::sys_ioctl(static_cast<int>(fd), FIOASYNC, arg); })
            .value;
    }

    // The descriptor is the index into the list, so this needs the non-negative fd that SetUp
    // asserts.
    unsigned int flags() const { return emu::open_files(sh)[static_cast<std::size_t>(fd)].flags; }

    emu::Pid sh = 0;
    emu::UserAddr arg = 0;
    long fd = -1;
};

TEST_F(Fioasync, AFasyncThatLeavesTheFlagIsAskedAgain)
{
    EXPECT_EQ(fioasync(1), 0);
    EXPECT_EQ(flags() & FASYNC, 0u);
    EXPECT_EQ(fioasync(1), 0);
    EXPECT_EQ(fasync_seen.calls, 2);
    EXPECT_EQ(fasync_seen.last_on, 1);
    // The flag is clear, so turning it off changes nothing and asks nobody.
    EXPECT_EQ(fioasync(0), 0);
    EXPECT_EQ(fasync_seen.calls, 2);
}

TEST_F(Fioasync, AFasyncThatSetsTheFlagIsAskedOnChangesOnly)
{
    fasync_seen.sets_flag = true;
    // Clear to set is call 1, the repeated 1 finds the flag set and makes no call, and set to
    // clear is call 2.
    EXPECT_EQ(fioasync(1), 0);
    EXPECT_EQ(flags() & FASYNC, static_cast<unsigned int>(FASYNC));
    EXPECT_EQ(fioasync(1), 0);
    EXPECT_EQ(fasync_seen.calls, 1);
    EXPECT_EQ(fioasync(0), 0);
    EXPECT_EQ(flags() & FASYNC, 0u);
    EXPECT_EQ(fasync_seen.calls, 2);
    EXPECT_EQ(fasync_seen.last_on, 0);
}

} // namespace
