#ifndef EMU_KERNEL_HOST_PARK_H
#define EMU_KERNEL_HOST_PARK_H

// Parking a host thread on a word (the host's futex) and spinning politely.

#include <atomic>
#include <cstdint>

namespace kernel::host
{

// Sleeps while word holds expected; may return early without a change.
void park(std::atomic<std::uint32_t> &word, std::uint32_t expected);
// Wakes the thread parked on word, if one is.
void unpark(std::atomic<std::uint32_t> &word);
// One step of a spin: the processor may give its resources to another thread meanwhile.
void spin_pause();

// Wakes the thread parked on word once the calling thread releases the Mutex it holds: a wake-up
// under the mutex would keep it held for a system call and bring the woken thread into it.
void unpark_after_unlock(std::atomic<std::uint32_t> &word);
void unpark_put_off();

// A mutex for locks held only for moments. A thread that finds it held spins for about one
// holder's moment before it sleeps on it: under std::mutex two threads that take turns at once
// put each other to sleep, and each release then costs a wake-up.
class Mutex
{
  public:
    void lock()
    {
        std::uint32_t free = 0;
        if (!state_.compare_exchange_strong(free, 1, std::memory_order_acquire,
                                            std::memory_order_relaxed))
            lock_contended();
    }
    bool try_lock()
    {
        std::uint32_t free = 0;
        return state_.compare_exchange_strong(free, 1, std::memory_order_acquire,
                                              std::memory_order_relaxed);
    }
    // Then wakes the threads whose wake-up was put off while the mutex was held.
    void unlock()
    {
        if (state_.exchange(0, std::memory_order_release) == 2)
            unpark(state_);
        unpark_put_off();
    }

  private:
    void lock_contended();

    std::atomic<std::uint32_t> state_{0}; // 0 free, 1 held, 2 held and a thread may sleep on it
};

// A waiter's spin before it sleeps. It spins only when this program may run on more than one
// host processor (else the spinner would keep the very thread it waits for from running) and
// while few other waiters spin (else spinners would take the processors of the threads they
// wait for), and only for about the time a waker takes to answer at once.
class Spin
{
  public:
    Spin();
    ~Spin();
    Spin(const Spin &) = delete;
    Spin &operator=(const Spin &) = delete;

    // True while the waiter is to look again rather than sleep.
    bool go_on();

  private:
    void stop();

    bool admitted_;
    std::uint64_t started_ = 0;
};

// Waits with lock held until done() holds, as cond.wait(lock, done) does, but looks again for a
// short while before it sleeps (Spin): a waker that answers at once then costs no sleep and
// wake-up of a host thread (tens of microseconds on an idle host). Every change that may make
// done() hold adds one to changes before it notifies cond: the spin watches that word without the
// lock, and takes the lock only to look at done() after a change.
template <class Lock, class Cond, class Done>
void wait_spinning(Lock &lock, Cond &cond, const std::atomic<std::uint32_t> &changes, Done done)
{
    if (done())
        return;
    {
        Spin spin;
        while (spin.go_on()) {
            const std::uint32_t seen = changes.load(std::memory_order_relaxed);
            lock.unlock();
            while (changes.load(std::memory_order_relaxed) == seen && spin.go_on())
                spin_pause();
            lock.lock();
            if (done())
                return;
        }
    }
    while (!done())
        cond.wait(lock);
}

} // namespace kernel::host

#endif
