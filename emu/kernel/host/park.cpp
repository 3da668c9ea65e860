/*
 * Makes the raw futex calls, for threads of this process only.
 */
#include "host/park.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kernel::host
{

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

void spin_pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace kernel::host
