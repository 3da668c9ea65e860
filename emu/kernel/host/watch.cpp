#include "host/watch.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <type_traits>
#include <ucontext.h>

namespace kernel::host
{

static_assert(std::is_same_v<pthread_t, ThreadId>, "a host thread is named by its pthread_t");

namespace
{

// One sample at a time: the watchdog is the only sampler.
std::atomic<const void *> sampled{nullptr};
std::atomic<bool> answered{false};

const void *program_counter(const ucontext_t *uc)
{
#if defined(__x86_64__)
    return reinterpret_cast<const void *>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    return reinterpret_cast<const void *>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__mips__) || defined(__aarch64__)
    return reinterpret_cast<const void *>(static_cast<std::uintptr_t>(uc->uc_mcontext.pc));
#else
    (void)uc;
    return nullptr;
#endif
}

void on_sample(int, siginfo_t *, void *context)
{
    sampled.store(program_counter(static_cast<const ucontext_t *>(context)));
    answered.store(true);
}

// SIGPROF: nothing else in the program profiles. SA_RESTART, so that a thread caught in a host
// call (the sample came late) goes on with it.
void install_handler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action = {};
        action.sa_sigaction = on_sample;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGPROF, &action, nullptr);
    });
}

} // namespace

ThreadId this_thread()
{
    return pthread_self();
}

std::uint64_t real_time_ms()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void sleep_real_ms(unsigned ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

const void *code_address_of(ThreadId thread)
{
    install_handler();
    answered.store(false);
    sampled.store(nullptr);
    if (pthread_kill(thread, SIGPROF) != 0)
        return nullptr;
    for (int waited = 0; waited < 1000 && !answered.load(); waited++)
        sleep_real_ms(1);
    return answered.load() ? sampled.load() : nullptr;
}

bool env_number(const char *name, unsigned long *value)
{
    const char *text = std::getenv(name);
    if (!text || *text < '0' || *text > '9')
        return false;
    char *end;
    errno = 0;
    unsigned long n = std::strtoul(text, &end, 10);
    if (*end || errno)
        return false;
    *value = n;
    return true;
}

} // namespace kernel::host
