/*
 * Runs small kernel-API snippets against the emulated kernel and compares the bug reports they
 * leave with a table of expectations. Each case goes through one parameterised test, which first
 * resets the shared semaphores, queues and lock in a system call of its own, then runs the snippet
 * in process or timer context. A separate test looks at the full text of one sleep report. The
 * snippets share global objects, so the reset has to come before each of them.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <emu/clock.h>
#include "kernel_test.h"
#include "linux/irqflags.h"
#include "linux/kernel.h"
#include "linux/sched.h"
#include "linux/semaphore.h"
#include "linux/slab.h"
#include "linux/smp_lock.h"
#include "linux/spinlock.h"
#include "linux/timer.h"
#include "linux/uaccess.h"
#include "linux/wait.h"

// Each debug check of the kernel fires on its bad use, and stays quiet on the good one next to it.

namespace
{

using namespace kernel;

// After prepare, held_sem has count 0, free_sem has count 1, and never_initialised is all zero
// bytes.
struct semaphore held_sem, free_sem, never_initialised;
wait_queue_head_t queue, never_initialised_queue;
spinlock_t lock;
struct timer_list timer;
std::function<void()> timer_body;

// The objects outlive a test, and some cases leave them locked or changed, so everything is set up
// anew. The two memsets restore the untouched state that the "uninitialised" cases depend on.
void prepare()
{
    sema_init(&held_sem, 1);
    down(&held_sem);
    sema_init(&free_sem, 1);
    std::memset(&never_initialised, 0, sizeof never_initialised);
    std::memset(&never_initialised_queue, 0, sizeof never_initialised_queue);
    init_waitqueue_head(&queue);
    spin_lock_init(&lock);
}

// A timer callback is a plain function taking an unsigned long, so the snippet to run is handed
// over in timer_body.
void run_body(unsigned long)
{
    timer_body();
}

enum class Context { process, timer };

// The body is a plain function pointer, so the lambdas in the table cannot capture and reach their
// objects through globals or statics.
struct CheckCase {
    const char *name;
    Context context;
    void (*body)();
    const char *report; // expected in the headline; null: no report
};

// GoogleTest finds this overload by argument lookup and prints the case name instead of the bytes
// of the struct.
void PrintTo(const CheckCase &c, std::ostream *os)
{
    *os << c.name;
}

class DebugCheck : public KernelTest, public testing::WithParamInterface<CheckCase>
{
};

TEST_P(DebugCheck, ReportsTheBadUseOnly)
{
    const CheckCase &c = GetParam();
    emu::Pid p = emu::spawn("p");
    syscall_in(p, [] {
        prepare();
        return 0L;
    });
    void (*body)() = c.body;
    if (c.context == Context::process) {
        // The body is the whole system call, so a lock or disabled interrupts it leaves behind are
        // still there when the call returns to user space.
        syscall_in(p, [body] {
            body();
            return 0L;
        });
    } else {
        timer_body = body;
        syscall_in(p, [] {
            setup_timer(&timer, run_body, 0);
            // Due one tick ahead, so the single tick advanced below runs the body in timer
            // context, after the arming call has returned.
            mod_timer(&timer, jiffies + 1);
            return 0L;
        });
        emu::advance_ticks(1);
    }
    std::vector<std::string> reports = bug_reports();
    if (!c.report) {
        // The streamed part is evaluated only when the expectation fails, so front() is not called
        // on an empty vector.
        EXPECT_TRUE(reports.empty()) << reports.front();
        return;
    }
    // Exactly one report is required, so a bad use that also sets off a second check fails the
    // test.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find(c.report), std::string::npos) << reports[0];
}

const char sleeping[] = "BUG: sleeping function called from invalid context at ";

INSTANTIATE_TEST_SUITE_P(
    Table, DebugCheck,
    testing::Values(
        CheckCase{"down_with_interrupts_disabled", Context::process,
                  [] {
                      unsigned long flags;
                      local_irq_save(flags);
                      down(&free_sem);
                      local_irq_restore(flags);
                  },
                  "invalid context at down()"},
        CheckCase{"trylock_with_interrupts_disabled_is_fine", Context::process,
                  [] {
                      unsigned long flags;
                      // Down may sleep even when the semaphore is free, as the case above expects;
                      // down_trylock does not sleep, so it is allowed with interrupts off.
                      local_irq_save(flags);
                      down_trylock(&free_sem);
                      up(&free_sem);
                      local_irq_restore(flags);
                  },
                  nullptr},
        CheckCase{"gfp_kernel_in_timer_context", Context::timer,
                  [] { kfree(kmalloc(16, GFP_KERNEL)); }, "invalid context at kmalloc()"},
        CheckCase{"gfp_atomic_in_timer_context_is_fine", Context::timer,
                  [] { kfree(kmalloc(16, GFP_ATOMIC)); }, nullptr},
        CheckCase{"down_in_timer_context", Context::timer, [] { down(&free_sem); },
                  "invalid context at down()"},
        CheckCase{"gfp_kernel_under_a_spinlock", Context::process,
                  [] {
                      // GFP_KERNEL allows the allocation to sleep, which is forbidden while a
                      // spinlock is held, whether or not memory is short.
                      spin_lock(&lock);
                      kfree(kmalloc(16, GFP_KERNEL));
                      spin_unlock(&lock);
                  },
                  "invalid context at kmalloc()"},
        CheckCase{"copy_to_user_under_a_spinlock", Context::process,
                  [] {
                      unsigned long flags;
                      spin_lock_irqsave(&lock, flags);
                      char c = 0;
                      // The result of the copy is ignored: the case is about the report for a call
                      // that may fault and sleep, not about the bytes.
                      copy_to_user(reinterpret_cast<void __user *>(0x1000), &c, 1);
                      spin_unlock_irqrestore(&lock, flags);
                  },
                  "invalid context at copy_to_user()"},
        CheckCase{"up_of_a_semaphore_nobody_holds", Context::process, [] { up(&free_sem); },
                  "BUG: up on semaphore"},
        CheckCase{"up_of_a_held_semaphore_is_fine", Context::process, [] { up(&held_sem); },
                  nullptr},
        CheckCase{"up_of_a_counting_semaphore_is_fine", Context::process,
                  [] {
                      static struct semaphore events;
                      // Starting from 0 marks a semaphore that counts events. The second up finds
                      // a count of 1, the same as free_sem in the case that must report, yet has
                      // to stay quiet here.
                      sema_init(&events, 0);
                      up(&events);
                      up(&events);
                  },
                  nullptr},
        CheckCase{"up_in_timer_context_is_fine", Context::timer, [] { up(&held_sem); }, nullptr},
        CheckCase{"down_of_an_uninitialised_semaphore", Context::process,
                  [] { down(&never_initialised); }, "used before sema_init, by down()"},
        CheckCase{"up_of_an_uninitialised_semaphore", Context::process,
                  [] { up(&never_initialised); }, "used before sema_init, by up()"},
        CheckCase{"wake_up_of_an_uninitialised_queue", Context::process,
                  [] { wake_up(&never_initialised_queue); },
                  "used before init_waitqueue_head, by __wake_up()"},
        CheckCase{"wait_on_an_uninitialised_queue", Context::process,
                  [] {
                      DEFINE_WAIT(w);
                      // There is no schedule() between the two calls, so the test does not block,
                      // and finish_wait must not add a report of its own.
                      prepare_to_wait(&never_initialised_queue, &w, TASK_INTERRUPTIBLE);
                      finish_wait(&never_initialised_queue, &w);
                  },
                  "used before init_waitqueue_head, by prepare_to_wait()"},
        CheckCase{"spinlock_taken_twice", Context::process,
                  [] {
                      spin_lock(&lock);
                      // The second lock has to report and return instead of spinning forever. The
                      // one unlock must then leave the lock free, or the return to user space
                      // would add another report.
                      spin_lock(&lock);
                      spin_unlock(&lock);
                  },
                  "BUG: spinlock recursion"},
        CheckCase{"spinlock_released_twice", Context::process,
                  [] {
                      spin_lock(&lock);
                      spin_unlock(&lock);
                      spin_unlock(&lock);
                  },
                  "BUG: spinlock already unlocked"},
        CheckCase{"return_to_user_with_a_spinlock", Context::process, [] { spin_lock(&lock); },
                  "BUG: lock held when returning to user space!"},
        CheckCase{"return_to_user_with_interrupts_disabled", Context::process,
                  [] { local_irq_disable(); },
                  "BUG: returning to user space with interrupts disabled"},
        CheckCase{"big_kernel_lock_released_twice", Context::process,
                  [] {
                      // The big kernel lock nests: the depth goes 1, 2, 1, 0, and only the third
                      // unlock has no partner.
                      lock_kernel();
                      lock_kernel();
                      unlock_kernel();
                      unlock_kernel();
                      unlock_kernel();
                  },
                  "BUG: unlock_kernel without lock_kernel"},
        CheckCase{"timer_leaving_interrupts_disabled", Context::timer, [] { local_irq_disable(); },
                  "left interrupts disabled"},
        CheckCase{"kfree_of_a_foreign_pointer", Context::process,
                  [] {
                      // An object with static storage, so its address did not come from the
                      // allocator.
                      static int not_from_kmalloc;
                      kfree(&not_from_kmalloc);
                  },
                  "kernel BUG: kfree of"},
        CheckCase{"kfree_twice", Context::process,
                  [] {
                      void *b = kmalloc(8, GFP_KERNEL);
                      kfree(b);
                      // The first kfree ended the allocation, so the same address now counts as
                      // foreign and gives the same headline.
                      kfree(b);
                  },
                  "kernel BUG: kfree of"},
        CheckCase{"add_timer_of_a_pending_timer", Context::process,
                  [] {
                      static struct timer_list t;
                      setup_timer(
                          &t, [](unsigned long) {}, 0);
                      // Ten ticks ahead, so the timer is still pending at the second add_timer;
                      // del_timer then takes it off, leaving nothing queued for later.
                      t.expires = jiffies + 10;
                      add_timer(&t);
                      add_timer(&t);
                      del_timer(&t);
                  },
                  "add_timer of pending timer"},
        CheckCase{"bug_on", Context::process, [] { BUG_ON(1 + 1 == 2); }, "kernel BUG at "},
        CheckCase{"warn_on", Context::process, [] { (void)WARN_ON(jiffies != 0); },
                  "WARNING: at "}),
    [](const testing::TestParamInfo<CheckCase> &info) { return std::string(info.param.name); });

// Uses the same fixture without parameters, so GetParam must not be called here.
TEST_F(DebugCheck, SleepReportNamesTheCallerAndTheContext)
{
    emu::Pid p = emu::spawn("tolmd");
    std::uint64_t mark = emu::log_mark();
    syscall_in(p, [] {
        prepare();
        // The plain spin_lock leaves interrupts enabled, so the held spinlock is the only reason
        // for the report.
        spin_lock(&lock);
        down(&free_sem);
        spin_unlock(&lock);
        return 0L;
    });
    std::vector<std::string> reports = bug_reports();
    ASSERT_EQ(reports.size(), 1u);
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(reports[0].rfind(sleeping, 0), 0u) << reports[0];
    EXPECT_NE(reports[0].find("called from unit_core+0x"), std::string::npos) << reports[0];
    std::vector<emu::LogLine> lines = emu::log_since(mark);
    // The report takes two log lines, the headline at level 3 (KERN_ERR) and the context line. The
    // assertion stops the test before the indexing below if either is absent.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, 3);
    // in_atomic() is expected to be 0 although a lock is held; the held spinlock shows in its own
    // counter instead.
    EXPECT_EQ(lines[1].text, "in_atomic(): 0, irqs_disabled(): 0, spinlocks held: 1, pid: " +
                                 std::to_string(p) + ", name: tolmd");
}

} // namespace
