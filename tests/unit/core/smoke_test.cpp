/*
 * Checks that a system call sees its own process as current, and that a semaphore held by one
 * process puts another to sleep until up() is called.
 */
#include <gtest/gtest.h>

#include "kernel_test.h"
#include "linux/semaphore.h"
#include "linux/errno.h"
#include "linux/sched.h"

using namespace kernel;

namespace
{

using Smoke = KernelTest;

TEST_F(Smoke, ASystemCallRunsInItsProcess)
{
    emu::Pid p = emu::spawn("cat");
    emu::Outcome o = syscall_in(p, [] { return static_cast<long>(current->pid); });
    EXPECT_EQ(o.value, p);
}

TEST_F(Smoke, DownSleepsUntilUp)
{
    // Static, so the lambdas of both processes reach it without a capture.
    static struct semaphore sem;
    emu::Pid a = emu::spawn("a");
    emu::Pid b = emu::spawn("b");
    syscall_in(a, [] {
        sema_init(&sem, 1);
        down(&sem);
        return 0L;
    });
    emu::Job j = start_syscall(b, [] { return static_cast<long>(down_interruptible(&sem)); });
    emu::settle();
    // The count is 0 after a's down, so b must wait.
    EXPECT_FALSE(j.finished());
    EXPECT_EQ(state_of(b), 'S');
    syscall_in(a, [] {
        up(&sem);
        return 0L;
    });
    EXPECT_EQ(j.wait().value, 0);
}

} // namespace
