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
    syscall(SYS_futex, reinterpret_cast<std::uint32_t *>(&word), FUTEX_WAIT_PRIVATE, expected,
            nullptr, nullptr, 0);
}

void unpark(std::atomic<std::uint32_t> &word)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t *>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr,
            nullptr, 0);
}

void spin_pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

bool spinning_pays()
{
    static const bool pays = [] {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        return sched_getaffinity(0, sizeof(allowed), &allowed) == 0 && CPU_COUNT(&allowed) > 1;
    }();
    return pays;
}

std::uint64_t spin_clock()
{
    struct timespec now {
    };
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(now.tv_nsec);
}

bool spin_expired(std::uint64_t started)
{
    return spin_clock() - started >= spin_nanoseconds;
}

} // namespace kernel::host
