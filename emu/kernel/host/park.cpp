#include "host/park.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace kernel::host
{

namespace
{

// About one line of a console script between two calls: the time a waker takes to answer when it
// answers at once. Longer waits are not spun for.
constexpr std::uint64_t spin_nanoseconds = 50'000;

} // namespace

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));

void park(std::atomic<std::uint32_t> &word, std::uint32_t expected)
{
    // The host compares the word with expected as it goes to sleep, so a change made just before
    // the call returns at once instead of losing the wake-up.
    syscall(SYS_futex, reinterpret_cast<std::uint32_t *>(&word), FUTEX_WAIT_PRIVATE, expected,
            nullptr, nullptr, 0);
}

void unpark(std::atomic<std::uint32_t> &word)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t *>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr,
            nullptr, 0);
}

namespace
{

// The words to unpark when the thread next releases a Mutex; a handful at most (a hand-over of
// the CPU, a user side made ready).
struct PutOff {
    static constexpr int most = 8;
    std::atomic<std::uint32_t> *words[most];
    int count = 0;
};
thread_local PutOff put_off;

} // namespace

void unpark_after_unlock(std::atomic<std::uint32_t> &word)
{
    PutOff &p = put_off;
    if (p.count == PutOff::most) {
        unpark(word);
        return;
    }
    p.words[p.count++] = &word;
}

void unpark_put_off()
{
    PutOff &p = put_off;
    while (p.count > 0)
        unpark(*p.words[--p.count]);
}

void spin_pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

namespace
{

// The host processors this program may run on.
int processors()
{
    static const int count = [] {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        return sched_getaffinity(0, sizeof(allowed), &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
    }();
    return count;
}

// At most half of the processors spin at once, and none on a single one.
std::atomic<int> &spinners()
{
    static std::atomic<int> count{0};
    return count;
}

std::uint64_t monotonic_ns()
{
    struct timespec now {
    };
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(now.tv_nsec);
}

} // namespace

void Mutex::lock_contended()
{
    // About one short critical section of the scheduler: longer holds are slept through.
    constexpr int spin_tries = 256;
    if (processors() > 1) {
        for (int i = 0; i < spin_tries; i++) {
            if (state_.load(std::memory_order_relaxed) == 0 && try_lock())
                return;
            spin_pause();
        }
    }
    while (state_.exchange(2, std::memory_order_acquire) != 0)
        park(state_, 2);
}

Spin::Spin() : admitted_(false)
{
    const int most = processors() / 2 > 1 ? processors() / 2 : processors() > 1 ? 1 : 0;
    if (spinners().fetch_add(1, std::memory_order_relaxed) < most) {
        admitted_ = true;
        started_ = monotonic_ns();
    } else {
        spinners().fetch_sub(1, std::memory_order_relaxed);
    }
}

Spin::~Spin()
{
    stop();
}

void Spin::stop()
{
    if (admitted_)
        spinners().fetch_sub(1, std::memory_order_relaxed);
    admitted_ = false;
}

bool Spin::go_on()
{
    if (admitted_ && monotonic_ns() - started_ >= spin_nanoseconds)
        stop();
    return admitted_;
}

} // namespace kernel::host
