/*
 * Ends processes in three ways, by a signal during a blocking read, by an exit while a child still
 * shares the file, and by an exit call from user code, and counts how often the driver's release
 * has run. SetUp registers the driver and makes its device node, so the tests need only open it.
 * The counter is kernel state, reset before registration and read back through a system call of
 * sh, which holds no probe file itself.
 */
#include <gtest/gtest.h>

#include <emu/fs.h>
#include "kernel_test.h"
#include "linux/errno.h"
#include "linux/fs.h"
#include "linux/sched.h"
#include "linux/wait.h"

// A process that ends closes its files: the last reference to an open file runs its release.

namespace
{

using namespace kernel;

int releases;
wait_queue_head_t never;

int probe_release(struct inode *, struct file *)
{
    releases++;
    return 0;
}

kernel::ssize_t probe_read(struct file *, char __user *, kernel::size_t, kernel::loff_t *)
{
    // The condition is constant 0 and nothing wakes the queue, so a reader sleeps here until a
    // signal ends the wait with an error.
    return wait_event_interruptible(never, 0);
}

struct file_operations probe_fops_with(struct file_operations fops)
{
    fops.read = probe_read;
    fops.release = probe_release;
    return fops;
}

const struct file_operations probe_fops = probe_fops_with({});

class ProcessExit : public KernelTest
{
  protected:
    void SetUp() override
    {
        KernelTest::SetUp();
        sh = emu::spawn("sh");
        // Major 0 asks for a free major number, which comes back as a positive value; a failure is
        // negative and stops the set-up.
        long major = syscall_in(sh, [] {
                         releases = 0;
                         init_waitqueue_head(&never);
                         return static_cast<long>(register_chrdev(0, "probe", &probe_fops));
                     }).value;
        ASSERT_GT(major, 0);
        ASSERT_EQ(emu::run(sh,
                           [major] {
                               return emu::sys_mknod(
                                   "/dev/probe", S_IFCHR | 0600,
                                   emu::make_dev(static_cast<unsigned>(major), 0));
                           })
                      .value,
                  0);
    }

    static long open_probe(emu::Pid p)
    {
        return emu::run(p, [] { return emu::sys_open("/dev/probe", O_RDONLY); }).value;
    }

    long release_count() const
    {
        return syscall_in(sh, [] { return static_cast<long>(releases); }).value;
    }

    emu::Pid sh = 0;
};

TEST_F(ProcessExit, KilledWhileAsleepInReadClosesItsFiles)
{
    emu::Pid cat = emu::spawn("cat");
    long fd = open_probe(cat);
    ASSERT_GE(fd, 0);
    // The address needs no mapping, because probe_read goes to sleep without touching the buffer.
    emu::Job read = emu::start(cat, [fd] { return emu::sys_read(int(fd), 0x1000, 4); });
    emu::settle();
    EXPECT_EQ(state_of(cat), 'S');
    EXPECT_EQ(release_count(), 0);
    ASSERT_EQ(emu::kill(cat, SIGTERM), 0);
    EXPECT_EQ(read.wait().signal, SIGTERM);
    EXPECT_EQ(release_count(), 1);
}

TEST_F(ProcessExit, SharedFileIsReleasedWithItsLastHolder)
{
    emu::Pid parent = emu::spawn("parent");
    ASSERT_GE(open_probe(parent), 0);
    emu::Pid child = emu::spawn("child", parent);
    EXPECT_EQ(emu::exit_process(parent, 0), 0);
    emu::settle();
    EXPECT_EQ(release_count(), 0) << "the child still holds the file";
    EXPECT_EQ(emu::kill(child, SIGKILL), 0);
    emu::settle();
    EXPECT_EQ(release_count(), 1);
    EXPECT_EQ(emu::termination(child)->signal, SIGKILL);
}

TEST_F(ProcessExit, ExitFromUserCodeClosesItsFiles)
{
    emu::Pid p = emu::spawn("p");
    emu::Outcome o = emu::run(p, [] {
        // Two opens make two separate open files, so the exit has to run release twice.
        emu::sys_open("/dev/probe", O_RDONLY);
        emu::sys_open("/dev/probe", O_RDONLY);
        emu::sys_exit(1);
        return 0L;
    });
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(release_count(), 2);
}

} // namespace
