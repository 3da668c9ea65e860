/*
 * Keeps the board's time, which moves forward only through clock_advance_ns. An advance goes tick
 * by tick: tasks run until they settle, then an interrupt moves the clock to the next tick and
 * runs the timers. Wall time is monotonic time plus an offset, so setting it leaves the ticks
 * alone. Most clock_ functions enter the CPU themselves; the module-facing readers use the shared
 * state directly.
 */
#include <cstdint>

#include <emu/clock.h>
#include "kernel/cpu.h"
#include "kernel/ksyms.h"
#include "kernel/sched.h"
#include "kernel/time.h"
#include "kernel/timer.h"
#include "linux/jiffies.h"
#include "linux/time.h"

namespace kernel
{

namespace
{

constexpr std::int64_t nsec_per_sec = 1'000'000'000;

// Guarded by the CPU.
struct Clocks {
    std::uint64_t now_ns = 0; // monotonic, since boot
    std::uint64_t ticks = 0;
    std::int64_t wall_at_boot_ns = 0; // the board has no battery clock: it boots at the epoch
};

Clocks &clocks()
{
    static Clocks c;
    return c;
}

emu::ClockTime split(std::int64_t ns)
{
    std::int64_t sec = ns / nsec_per_sec;
    std::int64_t rest = ns % nsec_per_sec;
    // Division rounds toward zero, so a negative time needs a borrow to keep the nanoseconds
    // positive: -1.5 s splits into -1 and -500,000,000, then becomes -2 and 500,000,000.
    if (rest < 0) {
        rest += nsec_per_sec;
        sec--;
    }
    return emu::ClockTime{sec, rest};
}

std::int64_t wall_ns()
{
    return clocks().wall_at_boot_ns + static_cast<std::int64_t>(clocks().now_ns);
}

} // namespace

extern "C" {

volatile unsigned long jiffies = INITIAL_JIFFIES;
KERNEL_EXPORT(jiffies);

void do_gettimeofday(struct timeval *tv)
{
    emu::ClockTime t = split(wall_ns());
    tv->tv_sec = static_cast<time_t>(t.sec);
    tv->tv_usec = static_cast<suseconds_t>(t.nsec / 1000);
}
KERNEL_EXPORT(do_gettimeofday);

void ktime_get_ts(struct timespec *ts)
{
    emu::ClockTime t = split(static_cast<std::int64_t>(clocks().now_ns));
    ts->tv_sec = static_cast<time_t>(t.sec);
    ts->tv_nsec = static_cast<long>(t.nsec);
}
KERNEL_EXPORT_GPL(ktime_get_ts);

unsigned int jiffies_to_msecs(const unsigned long j)
{
    return static_cast<unsigned int>((1000 / HZ) * j);
}
KERNEL_EXPORT(jiffies_to_msecs);

unsigned long msecs_to_jiffies(const unsigned int m)
{
    // A negative count means no limit.
    if (static_cast<int>(m) < 0)
        return MAX_JIFFY_OFFSET;
    // Rounds up to whole jiffies: if HZ is 100, 11 ms gives (11 + 9) / 10 = 2.
    return (m + (1000 / HZ) - 1) / (1000 / HZ);
}
KERNEL_EXPORT(msecs_to_jiffies);

} // extern "C"

std::uint64_t ticks_since_boot()
{
    return clocks().ticks;
}

void time_reset()
{
    clocks() = Clocks{};
    jiffies = INITIAL_JIFFIES;
}

void clock_advance_ns(std::uint64_t ns)
{
    std::uint64_t target = with_cpu([] { return clocks().now_ns; }) + ns;
    for (;;) {
        // Whatever the last tick woke runs to its next sleep before time moves on.
        settle();
        bool ticked = in_interrupt([&] {
            // Counted from ticks, not now_ns, so a stop between ticks does not shift later ones.
            // With 10 ms ticks, advancing 10 ms from 25 ms fires the tick at 30 and ends at 35.
            std::uint64_t next_tick = (clocks().ticks + 1) * nsec_per_tick;
            if (next_tick > target) {
                clocks().now_ns = target;
                return false;
            }
            clocks().now_ns = next_tick;
            clocks().ticks++;
            kernel::jiffies = kernel::jiffies + 1;
            Task *irq = current_task();
            // Makes in_atomic_context true while the timers run.
            irq->in_timer = true;
            run_timers(clocks().ticks);
            irq->in_timer = false;
            return true;
        });
        if (!ticked)
            break;
    }
    settle();
}

void clock_advance_ticks(unsigned long ticks)
{
    std::uint64_t to_tick =
        with_cpu([] { return (clocks().ticks + 1) * nsec_per_tick - clocks().now_ns; });
    if (ticks == 0)
        return;
    // The first tick may be less than a period away: with 10 ms ticks, 3 ticks from 25 ms take 5 +
    // 2 * 10 = 25 ms.
    clock_advance_ns(to_tick + (ticks - 1) * nsec_per_tick);
}

unsigned long clock_jiffies()
{
    return with_cpu([] { return static_cast<unsigned long>(kernel::jiffies); });
}

emu::ClockTime clock_monotonic()
{
    return with_cpu([] { return split(static_cast<std::int64_t>(clocks().now_ns)); });
}

emu::ClockTime clock_wall()
{
    return with_cpu([] { return split(wall_ns()); });
}

void clock_set_wall(std::int64_t sec, std::int64_t usec)
{
    with_cpu([&] {
        // wall_ns adds now_ns back: setting 100 s at 5 s after boot stores 95 s.
        clocks().wall_at_boot_ns =
            sec * nsec_per_sec + usec * 1000 - static_cast<std::int64_t>(clocks().now_ns);
    });
}

} // namespace kernel
