/*
 * Puts processes and kernel threads to sleep on semaphores, wait queues and timeouts, wakes them,
 * and checks who runs, in what order and with which result. The semaphore, queue, condition and
 * order list are globals shared by the tests, so each test initialises what it uses inside a
 * system call before others touch it. The usual pattern is to start a sleeper, call settle so that
 * it is asleep, and then wake it from another process or by advancing ticks.
 */
#include <vector>

#include <gtest/gtest.h>

#include <emu/clock.h>
#include "kernel_test.h"
#include "linux/delay.h"
#include "linux/errno.h"
#include "linux/sched.h"
#include "linux/semaphore.h"
#include "linux/wait.h"

// The one CPU: who runs when, semaphores and wait queues on it, kernel threads.

namespace
{

using namespace kernel;

struct semaphore sem;
wait_queue_head_t wq;
int condition;
std::vector<pid_t> order; // written in the kernel only

using OneCpu = KernelTest;

TEST_F(OneCpu, UpHandsTheSemaphoreToWaitersInArrivalOrder)
{
    emu::Pid holder = emu::spawn("holder");
    // The holder takes the only count, so every later down has to queue.
    syscall_in(holder, [] {
        sema_init(&sem, 1);
        down(&sem);
        order.clear();
        return 0L;
    });
    std::vector<emu::Job> jobs;
    std::vector<emu::Pid> waiters;
    for (const char *name : {"first", "second", "third"}) {
        emu::Pid p = emu::spawn(name);
        waiters.push_back(p);
        jobs.push_back(start_syscall(p, [] {
            if (down_interruptible(&sem))
                return -1L;
            order.push_back(current->pid);
            up(&sem);
            return 0L;
        }));
        emu::settle(); // each is asleep before the next arrives
    }
    // One up is enough: it passes the semaphore to the first waiter, whose own up passes it to the
    // next, and the last leaves the count at 1.
    syscall_in(holder, [] {
        up(&sem);
        return 0L;
    });
    for (emu::Job &j : jobs)
        EXPECT_EQ(j.wait().value, 0);
    EXPECT_EQ(order, std::vector<pid_t>(waiters.begin(), waiters.end()));
    EXPECT_EQ(syscall_in(holder, [] { return static_cast<long>(sem.count); }).value, 1);
}

TEST_F(OneCpu, UpDoesNotLetTheWaiterRunBeforeTheCallerSleeps)
{
    // The caller gives the semaphore back, then sleeps on the queue; the waiter that got the
    // semaphore wakes the queue. On one CPU without preemption the waiter runs only once the
    // caller is asleep, so that wake-up cannot be lost.
    emu::Pid reader = emu::spawn("reader");
    emu::Pid writer = emu::spawn("writer");
    syscall_in(reader, [] {
        sema_init(&sem, 1);
        init_waitqueue_head(&wq);
        order.clear();
        return 0L;
    });
    emu::Job r = start_syscall(reader, [] {
        down(&sem);
        return 0L;
    });
    // The reader must own the semaphore before the writer starts, or the writer would not sleep in
    // down.
    r.wait();
    emu::Job w = start_syscall(writer, [] {
        down(&sem); // sleeps: the reader holds it
        order.push_back(current->pid);
        up(&sem);
        wake_up_interruptible(&wq);
        return 0L;
    });
    emu::settle();
    emu::Job sleeper = start_syscall(reader, [] {
        // Makes the writer runnable, but the reader keeps the CPU and records itself first. Its
        // sleep lets the writer run, record itself and wake the queue, after which the reader
        // records itself again.
        up(&sem);
        order.push_back(current->pid);
        interruptible_sleep_on(&wq);
        order.push_back(current->pid);
        return 0L;
    });
    EXPECT_EQ(sleeper.wait().value, 0);
    EXPECT_EQ(w.wait().value, 0);
    EXPECT_EQ(order, (std::vector<pid_t>{reader, writer, reader}));
}

TEST_F(OneCpu, DownTrylockTakesOnlyAFreeSemaphore)
{
    emu::Pid p = emu::spawn("p");
    emu::Outcome o = syscall_in(p, [] {
        sema_init(&sem, 1);
        long first = down_trylock(&sem);
        long second = down_trylock(&sem);
        up(&sem);
        long third = down_trylock(&sem);
        up(&sem);
        // down_trylock gives 0 when it takes the semaphore and 1 when it does not. The three
        // results 0, 1, 0 make the digits 010, which is 10.
        return first * 100 + second * 10 + third;
    });
    EXPECT_EQ(o.value, 10);
}

TEST_F(OneCpu, DownInterruptibleWithASignalPendingTakesOnlyAFreeSemaphore)
{
    emu::Pid p = emu::spawn("p");
    // SIGUSR1 would end the process by default; with a handler set, the call's result still comes
    // back.
    emu::set_signal_action(p, SIGUSR1, emu::Disposition::handler);
    emu::Outcome o = syscall_in(p, [] {
        sema_init(&sem, 1);
        send_sig(SIGUSR1, current, 0);
        long free_one = down_interruptible(&sem); // free: taken even with the signal pending
        long taken_one = down_interruptible(&sem);
        // Taking the free semaphore gives 0 and the second down gives -EINTR, so the sum is just
        // -EINTR.
        return free_one * 100 + taken_one;
    });
    EXPECT_EQ(o.value, -EINTR);
}

// Waiters on one queue; each records itself when it wakes.
struct Waiter {
    bool exclusive;
    long state;
};

// Both lambdas copy w, as the job outlives this call and its arguments.
emu::Job start_waiter(emu::Pid p, Waiter w)
{
    return emu::start(p, [w] {
        return kernel::syscall([w] {
            DEFINE_WAIT(wait);
            if (w.exclusive)
                prepare_to_wait_exclusive(&wq, &wait, static_cast<int>(w.state));
            else
                prepare_to_wait(&wq, &wait, static_cast<int>(w.state));
            // Sleeps once and checks no condition, so any wake-up that reaches the entry counts as
            // this waiter's turn and shows in order.
            schedule();
            finish_wait(&wq, &wait);
            order.push_back(current->pid);
            return 0L;
        });
    });
}

struct WakeCase {
    const char *name;
    void (*wake)(wait_queue_head_t *);
    std::vector<Waiter> waiters; // in the order they start waiting
    // A waiter missing here must still be asleep after the wake-up under test.
    std::vector<int> woken;      // indexes into waiters, in the order they run
};

void PrintTo(const WakeCase &c, std::ostream *os)
{
    *os << c.name;
}

class WakeUp : public KernelTest, public testing::WithParamInterface<WakeCase>
{
};

TEST_P(WakeUp, WakesTheRightWaitersInQueueOrder)
{
    const WakeCase &c = GetParam();
    emu::Pid waker = emu::spawn("waker");
    syscall_in(waker, [] {
        init_waitqueue_head(&wq);
        order.clear();
        return 0L;
    });
    std::vector<emu::Pid> pids;
    for (const Waiter &w : c.waiters) {
        pids.push_back(emu::spawn("waiter"));
        start_waiter(pids.back(), w);
        // Letting each waiter fall asleep before the next starts fixes its place in the queue.
        emu::settle();
    }
    void (*wake)(wait_queue_head_t *) = c.wake;
    syscall_in(waker, [wake] {
        wake(&wq);
        return 0L;
    });
    emu::settle();
    std::vector<pid_t> expected;
    for (int i : c.woken)
        expected.push_back(pids[static_cast<size_t>(i)]);
    EXPECT_EQ(order, expected);
    // Uninterruptible waiters left would hang the shutdown.
    syscall_in(waker, [] {
        wake_up_all(&wq);
        return 0L;
    });
}

constexpr Waiter shared{false, TASK_INTERRUPTIBLE};
constexpr Waiter shared_d{false, TASK_UNINTERRUPTIBLE};
constexpr Waiter exclusive{true, TASK_INTERRUPTIBLE};

// In the first case waiters 0 to 3 arrive as shared, exclusive, shared, exclusive and the queue
// becomes 2, 0, 1, 3. wake_up takes both shared ones and stops after one exclusive, so 2, 0, 1 run
// and 3 sleeps on.
INSTANTIATE_TEST_SUITE_P(
    Table, WakeUp,
    testing::Values(
        // Non-exclusive waiters join at the head of the queue, exclusive ones at its tail.
        WakeCase{"wake_up_all_shared_and_one_exclusive",
                 [](wait_queue_head_t *q) { wake_up(q); },
                 {shared, exclusive, shared, exclusive},
                 {2, 0, 1}},
        WakeCase{"wake_up_all_wakes_every_one",
                 [](wait_queue_head_t *q) { wake_up_all(q); },
                 {exclusive, shared, exclusive},
                 {1, 0, 2}},
        WakeCase{"wake_up_nr_two_exclusive",
                 [](wait_queue_head_t *q) { wake_up_nr(q, 2); },
                 {exclusive, exclusive, exclusive},
                 {0, 1}},
        WakeCase{"interruptible_wake_leaves_uninterruptible",
                 [](wait_queue_head_t *q) { wake_up_interruptible(q); },
                 {shared_d, shared},
                 {1}},
        WakeCase{"wake_up_wakes_uninterruptible_too",
                 [](wait_queue_head_t *q) { wake_up(q); },
                 {shared_d, shared},
                 {1, 0}}),
    [](const testing::TestParamInfo<WakeCase> &info) { return std::string(info.param.name); });

using WaitEvent = KernelTest;

TEST_F(WaitEvent, ConditionAlreadyTrueDoesNotSleep)
{
    emu::Pid p = emu::spawn("p");
    emu::Outcome o = syscall_in(p, [] {
        init_waitqueue_head(&wq);
        // Nothing wakes this queue, so either call would hang the test if it slept.
        condition = 1;
        wait_event(wq, condition);
        return static_cast<long>(wait_event_interruptible(wq, condition));
    });
    EXPECT_EQ(o.value, 0);
}

TEST_F(WaitEvent, WakeWithoutTheConditionSleepsAgain)
{
    emu::Pid waiter = emu::spawn("waiter");
    emu::Pid waker = emu::spawn("waker");
    syscall_in(waker, [] {
        init_waitqueue_head(&wq);
        condition = 0;
        return 0L;
    });
    emu::Job j = start_syscall(
        waiter, [] { return static_cast<long>(wait_event_interruptible(wq, condition)); });
    emu::settle();
    // The wake-up comes with condition still 0: the waiter runs, tests it again and goes back to
    // sleep.
    syscall_in(waker, [] {
        wake_up(&wq);
        return 0L;
    });
    emu::settle();
    EXPECT_FALSE(j.finished());
    EXPECT_EQ(state_of(waiter), 'S');
    syscall_in(waker, [] {
        condition = 1;
        wake_up(&wq);
        return 0L;
    });
    EXPECT_EQ(j.wait().value, 0);
}

TEST_F(WaitEvent, TimeoutsCountInJiffies)
{
    struct Case {
        long timeout;
        unsigned long ticks_before_wake; // 0: never woken
        long result;
    };
    // Running out gives 0, and a wake after 2 of 5 ticks gives the 3 left. With a timeout of 1 the
    // first advance below is by 0 ticks.
    const Case cases[] = {{5, 0, 0}, {5, 2, 3}, {1, 0, 0}};
    for (const Case &c : cases) {
        emu::Pid waiter = emu::spawn("waiter");
        emu::Pid waker = emu::spawn("waker");
        syscall_in(waker, [] {
            init_waitqueue_head(&wq);
            condition = 0;
            return 0L;
        });
        long timeout = c.timeout;
        emu::Job j = start_syscall(
            waiter, [timeout] { return wait_event_interruptible_timeout(wq, condition, timeout); });
        if (c.ticks_before_wake) {
            emu::advance_ticks(c.ticks_before_wake);
            syscall_in(waker, [] {
                condition = 1;
                wake_up(&wq);
                return 0L;
            });
        } else {
            // Stops one tick short to show that the wait does not end early; the last tick then
            // ends it.
            emu::advance_ticks(static_cast<unsigned long>(c.timeout) - 1);
            emu::settle();
            EXPECT_FALSE(j.finished()) << "timeout " << c.timeout;
            emu::advance_ticks(1);
        }
        EXPECT_EQ(j.wait().value, c.result) << "timeout " << c.timeout;
    }
}

TEST_F(WaitEvent, InterruptibleSleepOnTimeoutReturnsWhatIsLeft)
{
    emu::Pid p = emu::spawn("p");
    emu::Pid waker = emu::spawn("waker");
    syscall_in(p, [] {
        init_waitqueue_head(&wq);
        return 0L;
    });
    emu::Job timed_out = start_syscall(p, [] { return interruptible_sleep_on_timeout(&wq, 3); });
    emu::advance_ticks(3);
    EXPECT_EQ(timed_out.wait().value, 0);

    // There is no condition here, so the single wake-up after 4 ticks ends the sleep and 10 - 4 =
    // 6 are left.
    emu::Job woken = start_syscall(p, [] { return interruptible_sleep_on_timeout(&wq, 10); });
    emu::advance_ticks(4);
    syscall_in(waker, [] {
        wake_up_interruptible(&wq);
        return 0L;
    });
    EXPECT_EQ(woken.wait().value, 6);
}

TEST_F(OneCpu, MsleepSleepsAtLeastTheTime)
{
    // msleep(20) is 2 jiffies, plus one so that the sleep is never shorter than asked.
    emu::Pid p = emu::spawn("p");
    emu::Job j = start_syscall(p, [] {
        msleep(20);
        return 0L;
    });
    emu::advance_ticks(2);
    EXPECT_FALSE(j.finished());
    // The sleep is uninterruptible, hence D; the third tick is the one that ends it.
    EXPECT_EQ(state_of(p), 'D');
    emu::advance_ticks(1);
    EXPECT_TRUE(j.finished());
}

// Counts its rounds through data until asked to stop, then returns 42, which kthread_stop hands to
// its caller.
int thread_body(void *data)
{
    auto *runs = static_cast<int *>(data);
    while (!kthread_should_stop()) {
        ++*runs;
        // Gives the CPU up for one tick a round; without the sleep the loop would keep the one CPU
        // and nobody could ask it to stop.
        schedule_timeout_interruptible(1);
    }
    return 42;
}

int runs;

TEST_F(OneCpu, KernelThreadRunsOnceTheCreatorSleepsAndStopsOnRequest)
{
    emu::Pid p = emu::spawn("insmod");
    static struct task_struct *thread;
    emu::Outcome created = syscall_in(p, [] {
        runs = 0;
        thread = kthread_run(thread_body, &runs, "tolm_poll");
        return static_cast<long>(runs); // it has not run yet: the creator holds the CPU
    });
    EXPECT_EQ(created.value, 0);
    emu::settle();
    bool listed = false;
    for (const emu::ProcessInfo &info : emu::processes())
        if (info.name == "tolm_poll" && info.kernel_thread)
            listed = true;
    EXPECT_TRUE(listed);
    emu::advance_ticks(3);
    // One round when the creator let go of the CPU and one for each of the 3 ticks make 4.
    EXPECT_EQ(syscall_in(p, [] { return static_cast<long>(runs); }).value, 4);
    EXPECT_EQ(syscall_in(p, [] { return static_cast<long>(kthread_stop(thread)); }).value, 42);
}

TEST_F(OneCpu, AKernelThreadStoppedBeforeItRanNeverRuns)
{
    emu::Pid p = emu::spawn("insmod");
    emu::Outcome o = syscall_in(p, [] {
        runs = 0;
        struct task_struct *t = kthread_run(thread_body, &runs, "never");
        return static_cast<long>(kthread_stop(t)) * 10 + runs;
    });
    // A thread that never started makes kthread_stop return -EINTR instead of 42, and runs stays
    // 0, which leaves -EINTR * 10.
    EXPECT_EQ(o.value, -EINTR * 10);
}

TEST_F(OneCpu, SettleWaitsForRunnableWork)
{
    emu::Pid p = emu::spawn("p");
    emu::Job j = emu::start(p, [] {
        long sum = 0;
        for (int i = 0; i < 50; i++)
            sum += kernel::syscall([] { return 1L; });
        return sum;
    });
    // Has to wait through all 50 calls, since p stays runnable between them; the job is finished
    // as soon as settle returns.
    emu::settle();
    EXPECT_TRUE(j.finished());
    EXPECT_EQ(j.wait().value, 50);
    EXPECT_EQ(state_of(p), 'I');
}

} // namespace
