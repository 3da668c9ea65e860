/*
 * Puts a process to sleep inside a system call, signals it, and checks whether the call fails,
 * restarts, sleeps on or dies with its process. In the table-driven test one process takes the
 * semaphore and later does the wake-up, while a second one sleeps on the file-scope objects they
 * share. The other tests skip the sleep: they return error codes directly from a call's body, or
 * signal, end and probe processes from outside. The tests call emu::settle() after an asynchronous
 * step and before looking at a state, since what they start or signal runs in other processes.
 */
#include <atomic>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/sched.h"
#include "kernel_test.h"
#include "linux/errno.h"
#include "linux/sched.h"
#include "linux/semaphore.h"
#include "linux/wait.h"

// Signals against the kernel's sleeps, and what the return to user mode makes of the results.

namespace
{

using namespace kernel;

// The holder process initialises these three for each case, so nothing carries over from the case
// before. The sleeper reaches them through sleep_body.
struct semaphore sem;
wait_queue_head_t wq;
// Condition of wait_event_interruptible, which tests it again after each wake-up and sleeps on
// while it is 0.
int ready;

enum class Sleep { down_interruptible, wait_event_interruptible, interruptible_sleep_on, down };

// Runs as the body of the sleeper's system call. It hands back the kernel's own code, so turning a
// restart code into -EINTR or a second run is left to the return to user mode.
long sleep_body(Sleep sleep)
{
    switch (sleep) {
    case Sleep::down_interruptible:
        return down_interruptible(&sem);
    case Sleep::wait_event_interruptible:
        return wait_event_interruptible(wq, ready);
    case Sleep::interruptible_sleep_on:
        // As a driver does: a signal woke it if one is pending.
        interruptible_sleep_on(&wq);
        return signal_pending(current) ? -ERESTARTSYS : 0;
    case Sleep::down:
        // Returns nothing and cannot be cut short by a signal, so the result is 0 whatever is
        // pending.
        down(&sem);
        return 0;
    }
    return -1;
}

// One row: a sleep, what the process does with the signal, and the expected end. A restarted call
// counts as not ending the sleep: in wait_event_sa_restart the handler runs, yet the call is
// asleep again and returns 0 only after the wake-up.
struct SignalCase {
    const char *name;
    Sleep sleep;
    emu::Disposition disposition;
    int sig;
    bool ends_the_sleep; // the call returns (or the process dies) without a wake-up
    long result;         // what user code sees, when the process lives
    // 0 when the process lives. Otherwise the result field is not compared.
    int killed_by;
    bool handler_runs;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its
// bytes.
void PrintTo(const SignalCase &c, std::ostream *os)
{
    *os << c.name;
}

// WithParamInterface adds GetParam() without a second testing::Test base, which TestWithParam
// would bring in beside the one of KernelTest.
class SignalDuringSleep : public KernelTest, public testing::WithParamInterface<SignalCase>
{
};

TEST_P(SignalDuringSleep, EndsOrRestartsTheCallAsTheKernelDoes)
{
    const SignalCase &c = GetParam();
    emu::Pid holder = emu::spawn("holder");
    emu::Pid sleeper = emu::spawn("sleeper");
    syscall_in(holder, [] {
        // The count goes from 1 to 0 here, so the sleeper's own down must wait until the holder
        // calls up().
        sema_init(&sem, 1);
        down(&sem);
        init_waitqueue_head(&wq);
        ready = 0;
        return 0L;
    });
    // Holds the number of the signal handled, 0 if the handler never ran. It is atomic because the
    // handler runs in the sleeper while the test body waits and reads.
    std::atomic<int> handled{0};
    ASSERT_EQ(
        emu::set_signal_action(sleeper, c.sig, c.disposition, [&](int sig) { handled = sig; }), 0);

    Sleep sleep = c.sleep;
    emu::Job job = start_syscall(sleeper, [sleep] { return sleep_body(sleep); });
    emu::settle();
    // Proves that the call really sleeps before the signal is sent. 'S' is the interruptible
    // sleep, 'D' the one signals do not wake.
    ASSERT_FALSE(job.finished());
    EXPECT_EQ(state_of(sleeper), c.sleep == Sleep::down ? 'D' : 'S');

    ASSERT_EQ(emu::kill(sleeper, c.sig), 0);
    emu::settle();
    // A restarted call looks the same here as one that was never disturbed: both are asleep. Only
    // the check of handled tells them apart.
    EXPECT_EQ(job.finished(), c.ends_the_sleep);
    if (!c.ends_the_sleep) {
        EXPECT_EQ(state_of(sleeper), c.sleep == Sleep::down ? 'D' : 'S');
        syscall_in(holder, [] {
            // ready must be set before wake_up, or the woken sleeper would find 0 and sleep again.
            // Both up and wake_up are called so that one block ends whichever of the four sleeps
            // is in use.
            ready = 1;
            up(&sem);
            wake_up(&wq);
            return 0L;
        });
    }

    emu::Outcome o = job.wait();
    // For down with SIGTERM the death comes late: the signal stays pending through the sleep, up()
    // lets the call finish, and the process dies on its way back to user mode.
    EXPECT_EQ(o.signal, c.killed_by);
    if (!c.killed_by) {
        EXPECT_EQ(o.value, c.result);
    }
    EXPECT_EQ(handled.load(), c.handler_runs ? c.sig : 0);
}

using emu::Disposition;

// down_interruptible fails with -EINTR, which is no restart code, so handler_restart changes
// nothing there. The other two interruptible sleeps give -ERESTARTSYS, which a plain handler turns
// into -EINTR. Ignored signals, and SIGCHLD by default, leave the sleeper asleep.
INSTANTIATE_TEST_SUITE_P(
    Table, SignalDuringSleep,
    testing::Values(SignalCase{"down_interruptible_handler", Sleep::down_interruptible,
                               Disposition::handler, SIGUSR1, true, -EINTR, 0, true},
                    SignalCase{"down_interruptible_sa_restart", Sleep::down_interruptible,
                               Disposition::handler_restart, SIGUSR1, true, -EINTR, 0, true},
                    SignalCase{"down_interruptible_ignored", Sleep::down_interruptible,
                               Disposition::ignore, SIGUSR1, false, 0, 0, false},
                    SignalCase{"down_interruptible_default_kills", Sleep::down_interruptible,
                               Disposition::default_action, SIGTERM, true, 0, SIGTERM, false},
                    SignalCase{"wait_event_handler", Sleep::wait_event_interruptible,
                               Disposition::handler, SIGUSR1, true, -EINTR, 0, true},
                    SignalCase{"wait_event_sa_restart", Sleep::wait_event_interruptible,
                               Disposition::handler_restart, SIGUSR1, false, 0, 0, true},
                    SignalCase{"wait_event_ignored", Sleep::wait_event_interruptible,
                               Disposition::ignore, SIGUSR1, false, 0, 0, false},
                    SignalCase{"wait_event_default_ignored", Sleep::wait_event_interruptible,
                               Disposition::default_action, SIGCHLD, false, 0, 0, false},
                    SignalCase{"wait_event_default_kills", Sleep::wait_event_interruptible,
                               Disposition::default_action, SIGUSR2, true, 0, SIGUSR2, false},
                    SignalCase{"sleep_on_handler", Sleep::interruptible_sleep_on,
                               Disposition::handler, SIGUSR1, true, -EINTR, 0, true},
                    SignalCase{"sleep_on_ignored", Sleep::interruptible_sleep_on,
                               Disposition::ignore, SIGUSR1, false, 0, 0, false},
                    SignalCase{"sleep_on_default_kills", Sleep::interruptible_sleep_on,
                               Disposition::default_action, SIGINT, true, 0, SIGINT, false},
                    SignalCase{"down_ignores_handler", Sleep::down, Disposition::handler, SIGUSR1,
                               false, 0, 0, true},
                    SignalCase{"down_ignores_fatal_until_return", Sleep::down,
                               Disposition::default_action, SIGTERM, false, 0, SIGTERM, false}),
    [](const testing::TestParamInfo<SignalCase> &info) { return std::string(info.param.name); });

using Signals = KernelTest;

// Each row returns one code with a signal pending. -ERESTARTSYS restarts only under
// handler_restart, -ERESTARTNOHAND under neither kind of handler, -ERESTARTNOINTR even under a
// plain one. -EAGAIN is an ordinary error and passes through unchanged.
TEST_F(Signals, RestartCodesNeverReachUserCode)
{
    struct Case {
        long returned;
        emu::Disposition disposition;
        long seen; // 1: the call ran again
    };
    const Case cases[] = {
        {-ERESTARTSYS, emu::Disposition::handler, -EINTR},
        {-ERESTARTSYS, emu::Disposition::handler_restart, 1},
        {-ERESTARTNOHAND, emu::Disposition::handler, -EINTR},
        {-ERESTARTNOHAND, emu::Disposition::handler_restart, -EINTR},
        {-ERESTARTNOINTR, emu::Disposition::handler, 1},
        {-EAGAIN, emu::Disposition::handler_restart, -EAGAIN},
    };
    for (const Case &c : cases) {
        // A new process for each row, so the disposition set for one does not reach the next.
        emu::Pid p = emu::spawn("caller");
        emu::set_signal_action(p, SIGUSR1, c.disposition);
        long returned = c.returned;
        emu::Outcome o = emu::run(p, [returned] {
            // Lives in user code, outside the call's body, so it keeps its value when the body is
            // run again.
            int calls = 0;
            long r = kernel::syscall([&]() -> long {
                if (++calls > 1)
                    return 1;
                // Sent from inside the call, so it is pending by the time the call returns.
                send_sig(SIGUSR1, current, 0);
                return returned;
            });
            return r;
        });
        EXPECT_EQ(o.value, c.seen) << "result " << c.returned;
    }
}

// With no handler to run, -ERESTARTSYS leads to a restart. The second run returns the counter, so
// 2 means the body ran exactly twice.
TEST_F(Signals, RestartWithoutHandlerWhenTheSignalDoesNotKill)
{
    emu::Pid p = emu::spawn("caller");
    emu::Outcome o = emu::run(p, [] {
        int calls = 0;
        return kernel::syscall([&]() -> long {
            if (++calls > 1)
                return calls;
            send_sig(SIGCONT, current, 0); // discarded: its default does nothing
            send_sig(SIGSTOP, current, 0); // never stops a board process
            return -ERESTARTSYS;
        });
    });
    EXPECT_EQ(o.value, 2);
}

// The process is idle, in no system call, and still has to run its handler. emu::self() is asked
// inside the handler, so it names the process the handler runs in.
TEST_F(Signals, HandlerRunsInTheReceivingProcess)
{
    emu::Pid p = emu::spawn("idle");
    std::atomic<emu::Pid> ran_in{0};
    emu::set_signal_action(p, SIGUSR2, emu::Disposition::handler,
                           [&](int) { ran_in = emu::self(); });
    ASSERT_EQ(emu::kill(p, SIGUSR2), 0);
    emu::settle();
    EXPECT_EQ(ran_in.load(), p);
    EXPECT_FALSE(emu::termination(p).has_value());
}

TEST_F(Signals, FatalSignalEndsAnIdleProcess)
{
    emu::Pid p = emu::spawn("idle");
    ASSERT_EQ(emu::kill(p, SIGTERM), 0);
    emu::settle();
    auto end = emu::termination(p);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->signal, SIGTERM);
    // The pid stays unusable after death: kill reports no such process, and starting code in it
    // throws.
    EXPECT_EQ(emu::kill(p, SIGTERM), -ESRCH);
    EXPECT_THROW(emu::run(p, [] { return 0L; }), std::invalid_argument);
}

TEST_F(Signals, FixedDispositionsUnknownSignalsAndMissingProcessesAreRefused)
{
    emu::Pid p = emu::spawn("p");
    EXPECT_EQ(emu::set_signal_action(p, SIGKILL, emu::Disposition::ignore), -EINVAL);
    EXPECT_EQ(emu::set_signal_action(p, SIGSTOP, emu::Disposition::handler), -EINVAL);
    // Valid signal numbers run from 1 to _NSIG, so 0 and _NSIG + 1 lie just outside.
    EXPECT_EQ(emu::set_signal_action(p, 0, emu::Disposition::ignore), -EINVAL);
    EXPECT_EQ(emu::set_signal_action(p, _NSIG + 1, emu::Disposition::ignore), -EINVAL);
    EXPECT_EQ(emu::set_signal_action(p + 100, SIGTERM, emu::Disposition::ignore), -ESRCH);
    EXPECT_EQ(emu::kill(p, -1), -EINVAL);
    // Signal 0 sends nothing and only asks whether the process exists.
    EXPECT_EQ(emu::kill(p, 0), 0);
    EXPECT_EQ(emu::kill(p + 100, 0), -ESRCH);
}

// The same signal twice: left alone it kills process p, but set to ignore while pending it is
// dropped and q lives.
TEST_F(Signals, IgnoringAPendingSignalDiscardsIt)
{
    emu::Pid p = emu::spawn("p");
    emu::Outcome o = emu::run(p, [] {
        kernel::syscall([] { return static_cast<long>(send_sig(SIGTERM, current, 0)); });
        return 0L;
    });
    // Delivered at the return of that call: the process is dead.
    EXPECT_EQ(o.signal, SIGTERM);

    emu::Pid q = emu::spawn("q");
    emu::Outcome kept = emu::run(q, [] {
        return kernel::syscall([] {
            send_sig(SIGTERM, current, 0);
            // Changing the disposition while it is pending, as sigaction from a handler could.
            kernel::set_signal_action(task_of(current), SIGTERM,
                                      kernel::SignalAction{kernel::SignalDisposition::ignore, {}});
            // Read within the same call, before any return to user mode could deliver the signal.
            // 0 shows that the change of disposition itself cleared it.
            return static_cast<long>(signal_pending(current));
        });
    });
    EXPECT_EQ(kept.signal, 0);
    EXPECT_EQ(kept.value, 0);
}

TEST_F(Signals, AnExitedProcessLeavesItsStatus)
{
    emu::Pid p = emu::spawn("p");
    emu::Outcome o = emu::run(p, [] {
        // Does not return, so the status is 3 and the 0L below is never the result.
        emu::sys_exit(3);
        return 0L;
    });
    EXPECT_TRUE(o.exited);
    EXPECT_EQ(o.status, 3);
    EXPECT_FALSE(o.killed());

    emu::Pid q = emu::spawn("q");
    // Ends an idle process from outside. The second attempt further down finds no process and gets
    // -ESRCH.
    EXPECT_EQ(emu::exit_process(q, 7), 0);
    emu::settle();
    ASSERT_TRUE(emu::termination(q).has_value());
    EXPECT_EQ(emu::termination(q)->status, 7);
    EXPECT_EQ(emu::exit_process(q, 7), -ESRCH);
}

TEST_F(Signals, CodeQueuedForADeadProcessNeverRuns)
{
    emu::Pid p = emu::spawn("p");
    std::atomic<bool> ran{false};
    // The first job waits in user mode until the second is queued behind it.
    std::promise<void> queued;
    // A shared_future can be copied along with the lambda that captures it, while a plain future
    // can only be moved.
    std::shared_future<void> second_queued = queued.get_future().share();
    emu::Job first = emu::start(p, [second_queued] {
        second_queued.wait();
        return kernel::syscall([] {
            send_sig(SIGKILL, current, 0);
            return 0L;
        });
    });
    emu::Job second = emu::start(p, [&] {
        ran = true;
        return 0L;
    });
    // Released only now that the second job is queued. Earlier, the first could kill the process
    // before there was anything behind it.
    queued.set_value();
    EXPECT_EQ(first.wait().signal, SIGKILL);
    // A job that never started still completes, with the signal that killed its process.
    EXPECT_EQ(second.wait().signal, SIGKILL);
    EXPECT_FALSE(ran.load());
}

} // namespace
