#include "kernel/user_side.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "host/context.h"
#include "host/park.h"
#include "host/thread.h"
#include "kernel/cpu.h"
#include "kernel/sched.h"

namespace kernel
{

namespace
{

enum class SideState {
    suspended, // waits for a kick
    ready,     // in the ready queue
    running,   // a thread of the pool runs it
    ended,
};

// Guarded by sched_lock, as are the sides' states.
struct Pool {
    std::deque<UserSide *> ready; // in the order they became ready
    // The ready queue's length, for lookers that spin without the lock.
    std::atomic<int> ready_count{0};
    // Threads awake that will look at the ready queue before they sleep: spinning, about to, or
    // woken for it. While there is one, making a side ready wakes nobody.
    int lookers = 0;
    // Lookers spinning: one is enough to take up what becomes ready, the others sleep.
    int spinning = 0;
    std::vector<UserSide *> parked; // sides whose thread sleeps, waiting for work
};

// Never destroyed: threads of hung processes may still use it when the program ends.
Pool &pool()
{
    static Pool *p = new Pool;
    return *p;
}

} // namespace

struct UserSide {
    UserSide(Task *t, void (*entry)(void *), void *arg);

    Task *const task;
    void (*const entry)(void *);
    void *const arg;
    host::Context context;
    SideState state = SideState::suspended;
    bool kicked = false;   // kicked while running: it runs again once it waits
    bool finished = false; // its code has ended (read by the thread that ran it)

    // The side's thread of the pool. It runs any side, and leaves the pool once its own has ended.
    host::Thread thread;
    std::atomic<std::uint32_t> word{0}; // the thread sleeps on it
    bool parked = false;                // the thread sleeps, listed in pool().parked
    std::atomic<bool> ended{false};
    UserSide *running = nullptr; // the side the thread runs
};

namespace
{

void side_main(void *arg) noexcept
{
    UserSide *u = static_cast<UserSide *>(arg);
    u->entry(u->arg);
    u->finished = true;
    u->context.finish();
}

// The thread of r, asleep, looks at the ready queue from now on. Woken after the lock's release,
// unless it is to leave the pool: then r may be freed as soon as the lock is released.
void wake_parked(Pool &pl, UserSide *r)
{
    pl.parked.erase(std::find(pl.parked.begin(), pl.parked.end(), r));
    r->parked = false;
    pl.lookers++;
    r->word.fetch_add(1);
    if (r->ended.load(std::memory_order_relaxed))
        host::unpark(r->word);
    else
        host::unpark_after_unlock(r->word);
}

// A side is ready and nobody looks: a sleeping thread is woken for it, the side's own if it sleeps.
void wake_looker(Pool &pl, UserSide *prefer)
{
    if (pl.lookers > 0 || pl.parked.empty())
        return;
    wake_parked(pl, prefer && prefer->parked ? prefer : pl.parked.back());
}

// With the lock held and r's thread counted among the lookers: the next ready side (the thread no
// longer counted), or null once r's own side has ended (the thread then leaves the pool). The
// thread spins for a while before it sleeps, unless another one spins: a side that becomes ready
// at once costs no wake-up.
UserSide *take_ready(SchedLock &lock, UserSide *r)
{
    Pool &pl = pool();
    std::optional<host::Spin> spin;
    if (pl.spinning == 0) {
        pl.spinning++;
        spin.emplace();
    }
    auto stop_spinning = [&pl, &spin] {
        if (spin) {
            spin.reset();
            pl.spinning--;
        }
    };
    for (;;) {
        if (r->ended.load(std::memory_order_relaxed)) {
            stop_spinning();
            pl.lookers--;
            return nullptr;
        }
        if (!pl.ready.empty()) {
            stop_spinning();
            UserSide *u = pl.ready.front();
            pl.ready.pop_front();
            pl.ready_count.fetch_sub(1, std::memory_order_relaxed);
            pl.lookers--;
            return u;
        }
        if (spin && spin->go_on()) {
            lock.unlock();
            while (pl.ready_count.load(std::memory_order_relaxed) == 0 &&
                   !r->ended.load(std::memory_order_relaxed) && spin->go_on())
                host::spin_pause();
            lock.lock();
            continue;
        }
        stop_spinning();
        pl.lookers--;
        r->parked = true;
        pl.parked.push_back(r);
        const std::uint32_t seen = r->word.load();
        lock.unlock();
        // The waker takes the thread off the list and counts it among the lookers.
        while (r->word.load() == seen)
            host::park(r->word, seen);
        lock.lock();
    }
}

// After a side gave its thread up: it ended, runs again or waits.
void after_run(Pool &pl, UserSide *u)
{
    if (u->finished) {
        u->state = SideState::ended;
        u->ended.store(true, std::memory_order_relaxed);
        if (u->parked)
            wake_parked(pl, u);
    } else if (u->kicked) {
        u->kicked = false;
        u->state = SideState::ready;
        pl.ready.push_back(u);
        pl.ready_count.fetch_add(1, std::memory_order_relaxed);
    } else {
        u->state = SideState::suspended;
    }
}

void thread_main(UserSide *r)
{
    Pool &pl = pool();
    auto lock = sched_lock();
    pl.lookers++;
    while (UserSide *u = take_ready(lock, r)) {
        u->state = SideState::running;
        r->running = u;
        // Others wait: another thread looks for them, in case this side's user code runs long.
        if (!pl.ready.empty())
            wake_looker(pl, nullptr);
        lock.unlock();
        Task *before = set_current_task(u->task);
        u->context.resume();
        set_current_task(before);
        lock.lock();
        r->running = nullptr;
        pl.lookers++;
        after_run(pl, u);
    }
    if (!pl.ready.empty())
        wake_looker(pl, nullptr);
}

} // namespace

UserSide::UserSide(Task *t, void (*entry_fn)(void *), void *arg_in)
    : task(t), entry(entry_fn), arg(arg_in), context(side_main, this)
{
}

UserSide *user_side_create(Task *t, void (*entry)(void *), void *arg)
{
    UserSide *u = new UserSide(t, entry, arg);
    u->thread.start([u] { thread_main(u); });
    return u;
}

void user_side_kick(UserSide *u)
{
    Pool &pl = pool();
    switch (u->state) {
    case SideState::running:
        u->kicked = true;
        break;
    case SideState::suspended:
        u->state = SideState::ready;
        pl.ready.push_back(u);
        pl.ready_count.fetch_add(1, std::memory_order_relaxed);
        wake_looker(pl, u);
        break;
    case SideState::ready:
    case SideState::ended:
        break;
    }
}

void user_side_wait(SchedLock &lock, UserSide *u)
{
    lock.unlock();
    u->context.yield();
    lock.lock();
}

bool user_side_release(UserSide *u)
{
    {
        auto lock = sched_lock();
        // A side of a dead process is just finishing: the thread leaves the pool after it.
        if (u->running && u->running->task->mode != TaskMode::dead)
            return false;
    }
    u->thread.join();
    delete u;
    return true;
}

} // namespace kernel
