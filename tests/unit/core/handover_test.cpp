#include <latch>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <emu/fcntl.h>
#include <emu/fs.h>
#include <emu/memory.h>
#include <emu/modules.h>
#include <emu/stat.h>
#include "kernel_test.h"
#include "linux/errno.h"
#include "linux/sched.h"
#include "linux/semaphore.h"
#include "linux/wait.h"

// Hand-overs of the one CPU between processes and kernel threads: who runs when, and that only one
// of them runs kernel code at a time.

namespace
{

using namespace kernel;

using Handover = KernelTest;

std::vector<pid_t> order; // written in the kernel only
struct semaphore turns[2], done;
int rounds;

// Two kernel threads that take turns: each waits for its semaphore, records itself, and gives
// the turn to the other, for rounds turns each.
int take_turns(void *data)
{
    const long me = reinterpret_cast<long>(data);
    for (int i = 0; i < rounds; i++) {
        down(&turns[me]);
        order.push_back(current->pid);
        up(&turns[1 - me]);
    }
    up(&done);
    while (!kthread_should_stop())
        schedule_timeout_interruptible(MAX_SCHEDULE_TIMEOUT);
    return 0;
}

TEST_F(Handover, KernelThreadsHandTheCpuToEachOtherInTurn)
{
    emu::Pid p = emu::spawn("starter");
    static struct task_struct *threads[2];
    syscall_in(p, [] {
        order.clear();
        rounds = 20;
        sema_init(&turns[0], 0);
        sema_init(&turns[1], 0);
        sema_init(&done, 0);
        threads[0] = kthread_run(take_turns, reinterpret_cast<void *>(0L), "first");
        threads[1] = kthread_run(take_turns, reinterpret_cast<void *>(1L), "second");
        up(&turns[0]);
        down(&done);
        down(&done);
        return 0L;
    });
    std::vector<pid_t> expected;
    for (int i = 0; i < 2 * rounds; i++)
        expected.push_back(threads[i % 2]->pid);
    EXPECT_EQ(order, expected);
    syscall_in(p, [] {
        kthread_stop(threads[0]);
        kthread_stop(threads[1]);
        return 0L;
    });
}

// Waits at the gate (an exclusive waiter, so at the queue's tail), then records itself.
wait_queue_head_t gate_queue;
int gate_open;

long pass_gate()
{
    DEFINE_WAIT(wait);
    for (;;) {
        prepare_to_wait_exclusive(&gate_queue, &wait, TASK_INTERRUPTIBLE);
        if (gate_open)
            break;
        schedule();
    }
    finish_wait(&gate_queue, &wait);
    order.push_back(current->pid);
    return 0;
}

int pass_gate_thread(void *)
{
    pass_gate();
    while (!kthread_should_stop())
        schedule_timeout_interruptible(MAX_SCHEDULE_TIMEOUT);
    return 0;
}

TEST_F(Handover, ProcessesAndKernelThreadsWokenTogetherRunInWakeUpOrder)
{
    // Kernel threads run on whichever host thread hands them the CPU, processes on their own: the
    // order is still the order in which they were woken.
    emu::Pid holder = emu::spawn("holder");
    std::vector<emu::Pid> processes = {emu::spawn("p1"), emu::spawn("p2")};
    static struct task_struct *threads[2];
    syscall_in(holder, [] {
        order.clear();
        init_waitqueue_head(&gate_queue);
        gate_open = 0;
        threads[0] = kthread_run(pass_gate_thread, nullptr, "k1");
        return 0L;
    });
    emu::settle();
    std::vector<emu::Job> jobs;
    jobs.push_back(start_syscall(processes[0], [] { return pass_gate(); }));
    emu::settle();
    syscall_in(holder, [] {
        threads[1] = kthread_run(pass_gate_thread, nullptr, "k2");
        return 0L;
    });
    emu::settle();
    jobs.push_back(start_syscall(processes[1], [] { return pass_gate(); }));
    emu::settle();
    syscall_in(holder, [] {
        gate_open = 1;
        wake_up_all(&gate_queue);
        return 0L;
    });
    for (emu::Job &j : jobs)
        EXPECT_EQ(j.wait().value, 0);
    emu::settle();
    EXPECT_EQ(order,
              (std::vector<pid_t>{threads[0]->pid, processes[0], threads[1]->pid, processes[1]}));
    syscall_in(holder, [] {
        kthread_stop(threads[0]);
        kthread_stop(threads[1]);
        return 0L;
    });
}

// Set while a task runs the body of a call; a second task inside at the same time is counted.
bool inside;
long overlaps, calls;

TEST_F(Handover, OnlyOneTaskRunsKernelCodeAtATimeUnderContention)
{
    std::vector<emu::Pid> pids;
    for (int i = 0; i < 6; i++)
        pids.push_back(emu::spawn("busy"));
    syscall_in(pids[0], [] {
        inside = false;
        overlaps = calls = 0;
        return 0L;
    });
    std::vector<emu::Job> jobs;
    for (emu::Pid p : pids)
        jobs.push_back(emu::start(p, [] {
            for (int i = 0; i < 300; i++)
                kernel::syscall([] {
                    overlaps += inside;
                    inside = true;
                    calls++;
                    // A call that gives the CPU up in the middle lets the others in.
                    if (calls % 7 == 0) {
                        inside = false;
                        schedule();
                        overlaps += inside;
                        inside = true;
                    }
                    inside = false;
                    return 0L;
                });
            return 0L;
        }));
    for (emu::Job &j : jobs)
        EXPECT_EQ(j.wait().value, 0);
    EXPECT_EQ(syscall_in(pids[0], [] { return overlaps; }).value, 0);
    EXPECT_EQ(syscall_in(pids[0], [] { return calls; }).value, 6 * 300);
}

// Goes back to sleep whenever it is woken, also when asked to stop.
int sleep_for_good(void *)
{
    for (;;) {
        set_current_state(TASK_UNINTERRUPTIBLE);
        schedule();
    }
    return 0;
}

TEST_F(Handover, AKernelThreadAsleepForGoodIsReportedAtShutdown)
{
    emu::Pid p = emu::spawn("starter");
    const long pid =
        syscall_in(p, [] {
            return static_cast<long>(kthread_run(sleep_for_good, nullptr, "stuck")->pid);
        }).value;
    emu::settle();
    EXPECT_EQ(state_of(static_cast<emu::Pid>(pid)), 'D');
    emu::shutdown();
    EXPECT_EQ(bug_reports(), std::vector<std::string>{"INFO: task stuck:" + std::to_string(pid) +
                                                      " blocked at shutdown"});
    emu::boot();
}

wait_queue_head_t sleepers;
int wake_condition;

// Sleeps until woken with the condition set; the task that woke it runs its return to user mode.
void sleep_until_woken()
{
    wait_event(sleepers, wake_condition);
}

void ready_sleepers(emu::Pid waker)
{
    emu::run(waker, [] {
        return kernel::syscall([] {
            init_waitqueue_head(&sleepers);
            wake_condition = 0;
            return 0L;
        });
    });
}

void wake_sleepers(emu::Pid waker)
{
    emu::run(waker, [] {
        return kernel::syscall([] {
            wake_condition = 1;
            wake_up(&sleepers);
            return 0L;
        });
    });
}

TEST_F(Handover, ACallWokenByAnotherTaskGoesOnAsItsOwnProcess)
{
    emu::Pid sleeper = emu::spawn("sleeper");
    emu::Pid waker = emu::spawn("waker");
    ready_sleepers(waker);
    emu::Job j = emu::start(sleeper, [] {
        const long in_kernel = kernel::syscall([] {
            const pid_t before = current->pid;
            sleep_until_woken();
            return current->pid == before ? static_cast<long>(current->pid) : -1L;
        });
        return in_kernel == emu::self() ? in_kernel : -2L;
    });
    emu::settle();
    wake_sleepers(waker);
    EXPECT_EQ(j.wait().value, sleeper);
}

TEST_F(Handover, WhatACallThrowsAfterASleepReachesItsUserCode)
{
    emu::Pid sleeper = emu::spawn("sleeper");
    emu::Pid waker = emu::spawn("waker");
    ready_sleepers(waker);
    emu::Job j = emu::start(sleeper, [] {
        try {
            kernel::syscall([]() -> long {
                sleep_until_woken();
                throw std::runtime_error("after the sleep");
            });
        } catch (const std::runtime_error &e) {
            return std::string(e.what()) == "after the sleep" ? 7L : -1L;
        }
        return 0L;
    });
    emu::settle();
    wake_sleepers(waker);
    EXPECT_EQ(j.wait().value, 7);
    // The call gave the CPU back: the board still runs.
    EXPECT_EQ(syscall_in(sleeper, [] { return static_cast<long>(current->pid); }).value, sleeper);
}

TEST_F(Handover, UserCodeWaitingForTheHostKeepsNoOtherProcessWaiting)
{
    // Woken together, the sleepers go on in user mode, where each waits until all of them got
    // there: every one of them needs a host thread at the same time, whichever ran them before.
    constexpr int sleepers = 6;
    emu::Pid waker = emu::spawn("waker");
    ready_sleepers(waker);
    std::latch all_back(sleepers);
    std::vector<emu::Job> jobs;
    for (int i = 0; i < sleepers; i++)
        jobs.push_back(emu::start(emu::spawn("sleeper"), [&all_back] {
            const long woken = kernel::syscall([] {
                sleep_until_woken();
                return 0L;
            });
            all_back.arrive_and_wait();
            return woken;
        }));
    emu::settle();
    wake_sleepers(waker);
    for (emu::Job &j : jobs)
        EXPECT_EQ(j.wait().value, 0);
}

// A reader of feeder.ko: each message starts with its sequence number.
struct FeedCase {
    const char *name;
    const char *params;
};

class FeederReader : public KernelTest, public testing::WithParamInterface<FeedCase>
{
};

TEST_P(FeederReader, TakesEveryMessageOfTheKernelThreadInOrder)
{
    emu::Pid reader = emu::spawn("reader");
    const std::string path = emu::module_path("feeder");
    const char *params = GetParam().params;
    ASSERT_EQ(emu::run(reader, [&] { return emu::sys_init_module(path.c_str(), params); }).value,
              0);
    const long buf = emu::map(reader, 0, emu::page_size, emu::prot_read | emu::prot_write);
    ASSERT_GT(buf, 0);
    const long fd =
        emu::run(reader, [] {
            emu::sys_mknod("/dev/feeder", emu::board_S_IFCHR | 0600, emu::make_dev(240, 0));
            return emu::sys_open("/dev/feeder", emu::board_O_RDONLY);
        }).value;
    ASSERT_GE(fd, 0);
    const auto addr = static_cast<emu::UserAddr>(buf);
    for (std::uint32_t expected = 0; expected < 40; expected++) {
        ASSERT_EQ(
            emu::run(reader, [&] { return emu::sys_read(static_cast<int>(fd), addr, 84); }).value,
            84);
        std::uint32_t sequence = 0;
        emu::peek(reader, addr, &sequence, sizeof(sequence));
        ASSERT_EQ(sequence, expected);
    }
    // A read too short for a message takes none.
    EXPECT_EQ(emu::run(reader, [&] { return emu::sys_read(static_cast<int>(fd), addr, 83); }).value,
              -EINVAL);
    emu::settle();
    for (const emu::ProcessInfo &info : emu::processes()) {
        if (info.name == "feeder") {
            EXPECT_EQ(info.state, 'S');
        }
    }
    emu::run(reader, [fd] { return emu::sys_close(static_cast<int>(fd)); });
    EXPECT_EQ(
        emu::run(reader, [] { return emu::sys_delete_module("feeder", board_test::rmmod_flags); })
            .value,
        0);
}

INSTANTIATE_TEST_SUITE_P(Table, FeederReader,
                         testing::Values(FeedCase{"one_in_flight", "ahead=0"},
                                         FeedCase{"sixteen_ahead", "ahead=16"},
                                         FeedCase{"one_ahead", "ahead=1"}),
                         [](const testing::TestParamInfo<FeedCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
