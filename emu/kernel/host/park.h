#ifndef EMU_KERNEL_HOST_PARK_H
#define EMU_KERNEL_HOST_PARK_H

// Parking a host thread on a word (the host's futex) and spinning politely.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kernel::host
{

// Sleeps while word holds expected; may return early without a change.
void park(std::atomic<std::uint32_t> &word, std::uint32_t expected);
// Wakes the thread parked on word, if one is.
void unpark(std::atomic<std::uint32_t> &word);
// One step of a spin: the processor may give its resources to another thread meanwhile.
void spin_pause();

// Whether a waiter may spin before it sleeps: only when this program may run on more than one
// host processor, or the spinner would keep the very thread it waits for from running.
bool spinning_pays();
// The waiter's spin has lasted long enough: started is a spin_clock() of its beginning.
std::uint64_t spin_clock();
bool spin_expired(std::uint64_t started);

// Waits with lock held until done() holds, as cond.wait(lock, done) does, but looks again for a
// short while before it sleeps: a waker that answers at once then costs no sleep and wake-up of
// a host thread (tens of microseconds on an idle host). The lock is released between looks.
template <class Done>
void wait_spinning(std::unique_lock<std::mutex> &lock, std::condition_variable &cond, Done done)
{
    if (done())
        return;
    if (spinning_pays()) {
        const std::uint64_t started = spin_clock();
        do {
            lock.unlock();
            for (int i = 0; i < 16; i++)
                spin_pause();
            lock.lock();
            if (done())
                return;
        } while (!spin_expired(started));
    }
    while (!done())
        cond.wait(lock);
}

} // namespace kernel::host

#endif
