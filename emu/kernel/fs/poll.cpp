/*
 * Carries out a poll call as scan, sleep and scan again. During the first scan a file's poll may
 * call pollwait, which puts an entry on the wait queue it names; a wake-up there runs pollwake,
 * which sets triggered and wakes the task. do_poll rescans until an event, a signal or the timeout
 * ends it. do_sys_poll takes the entries off their queues before it copies the results out.
 */
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "fs/poll.h"
#include "fs/fd_table.h"
#include "fs/open_file.h"
#include "linux/jiffies.h"
#include "linux/kernel.h"
#include "linux/sched.h"
#include "linux/uaccess.h"

namespace kernel
{

namespace
{

struct PollEntry {
    struct file *filp;
    wait_queue_head_t *head;
    unsigned long key;
    wait_queue_t wait;
};

struct PollWqueues;

// The table handed to the files' poll, with the way back to its poll in progress.
struct PollTable {
    poll_table pt;
    PollWqueues *pwq;
};

// The kernel's poll_wqueues: the table and the entries it queued.
struct PollWqueues {
    PollTable table;
    struct task_struct *polling_task;
    bool triggered = false;
    // A list keeps its elements in place as it grows, which the queues need because they link to
    // the wait member inside each entry.
    std::list<PollEntry> entries;
};

int pollwake(wait_queue_t *wait, unsigned mode, int sync, void *key)
{
    PollEntry *entry = container_of(wait, PollEntry, wait);
    // A key names the events that happened. With POLLIN asked for, entry->key is 1 + 8 + 16 = 25,
    // so a POLLOUT wake-up (4) is ignored; a null key wakes regardless.
    if (key && !(reinterpret_cast<unsigned long>(key) & entry->key))
        return 0;
    auto *pwq = static_cast<PollWqueues *>(wait->private_data);
    // Seen by the poll loop before it sleeps: a wake-up during the scan is not lost.
    pwq->triggered = true;
    // The entry's private_data holds the PollWqueues, but default_wake_function looks for a task
    // there, so a temporary entry carries it.
    wait_queue_t dummy{};
    dummy.private_data = pwq->polling_task;
    return default_wake_function(&dummy, mode, sync, key);
}

void pollwait(struct file *filp, wait_queue_head_t *head, poll_table *p)
{
    PollWqueues *pwq = container_of(p, PollTable, pt)->pwq;
    PollEntry &entry = pwq->entries.emplace_back();
    // Keeps the file open while the entry is queued, even if its descriptor is closed during the
    // sleep.
    get_file(filp);
    entry.filp = filp;
    entry.head = head;
    entry.key = p->key;
    entry.wait.flags = 0;
    entry.wait.private_data = pwq;
    entry.wait.func = pollwake;
    INIT_LIST_HEAD(&entry.wait.task_list);
    add_wait_queue(head, &entry.wait);
}

void poll_freewait(PollWqueues &pwq)
{
    for (PollEntry &entry : pwq.entries) {
        // Unqueued before fput, since the last reference runs release, which may free the queue
        // head.
        remove_wait_queue(entry.head, &entry.wait);
        fput(entry.filp);
    }
    pwq.entries.clear();
}

// A closed descriptor reports POLLNVAL whatever was asked; the others are masked with the events
// asked for plus POLLERR and POLLHUP.
unsigned int do_pollfd(struct pollfd &pfd, poll_table *pwait)
{
    unsigned int mask = 0;
    // A negative descriptor is skipped: its revents becomes 0 and it is not counted.
    if (pfd.fd >= 0) {
        mask = POLLNVAL;
        if (struct file *filp = fget(pfd.fd)) {
            const unsigned int wanted = static_cast<unsigned int>(pfd.events | POLLERR | POLLHUP);
            mask = DEFAULT_POLLMASK;
            if (filp->f_op && filp->f_op->poll) {
                // Set before the call because pollwait copies the key into the entry.
                if (pwait)
                    pwait->key = wanted;
                mask = filp->f_op->poll(filp, pwait);
            }
            mask &= wanted;
            fput(filp);
        }
    }
    pfd.revents = static_cast<short>(mask);
    return mask;
}

// False once the timeout has passed.
bool poll_schedule_timeout(PollWqueues &pwq, const PollTimeout &timeout)
{
    bool woken = true;
    // The state is set before triggered is tested, so a wake-up between the two makes the task
    // runnable again and the sleep ends at once.
    set_current_state(TASK_INTERRUPTIBLE);
    if (!pwq.triggered) {
        if (timeout.kind == PollTimeout::none) {
            schedule();
        } else {
            // The signed difference survives a wrap of jiffies: an end of 5 seen 5 ticks before
            // the wrap leaves 10. Zero or less means the time is up.
            long left = static_cast<long>(timeout.end - jiffies);
            woken = left > 0 && schedule_timeout(left) != 0;
        }
    }
    set_current_state(TASK_RUNNING);
    pwq.triggered = false;
    return woken;
}

// The files are queued on during the first scan only, and only until one is ready.
long do_poll(std::vector<struct pollfd> &fds, PollWqueues &wait, const PollTimeout &timeout)
{
    poll_table *pt = &wait.table.pt;
    bool timed_out = false;
    if (timeout.kind == PollTimeout::zero) {
        pt = nullptr;
        timed_out = true;
    }
    long count = 0;
    for (;;) {
        for (struct pollfd &pfd : fds) {
            if (do_pollfd(pfd, pt)) {
                count++;
                pt = nullptr;
            }
        }
        pt = nullptr;
        if (!count && signal_pending(current))
            count = -EINTR;
        if (count || timed_out)
            break;
        // A timeout still leads to one more scan, so an event that arrived by then is reported.
        if (!poll_schedule_timeout(wait, timeout))
            timed_out = true;
    }
    return count;
}

} // namespace

PollTimeout poll_timeout_from_ms(long timeout_ms)
{
    PollTimeout timeout;
    if (timeout_ms == 0) {
        timeout.kind = PollTimeout::zero;
    } else if (timeout_ms > 0) {
        timeout.kind = PollTimeout::until;
        timeout.end = jiffies + msecs_to_jiffies(static_cast<unsigned int>(timeout_ms));
    }
    return timeout;
}

long do_sys_poll(unsigned long ufds, unsigned int nfds, const PollTimeout &timeout)
{
    if (nfds > nr_open_default)
        return -EINVAL;
    std::vector<struct pollfd> fds(nfds);
    auto *user_fds = reinterpret_cast<struct pollfd __user *>(ufds);
    if (nfds && copy_from_user(fds.data(), user_fds, nfds * sizeof(struct pollfd)))
        return -EFAULT;

    PollWqueues wait;
    wait.table.pt.qproc = pollwait;
    wait.table.pt.key = 0;
    wait.table.pwq = &wait;
    wait.polling_task = current;
    long fdcount = do_poll(fds, wait, timeout);
    poll_freewait(wait);

    for (unsigned int i = 0; i < nfds; i++)
        if (copy_to_user(&user_fds[i].revents, &fds[i].revents, sizeof(fds[i].revents)))
            return -EFAULT;
    return fdcount == -EINTR ? -ERESTARTNOHAND : fdcount;
}

} // namespace kernel
