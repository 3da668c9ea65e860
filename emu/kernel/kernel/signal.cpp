#include <functional>
#include <utility>

#include "kernel/ksyms.h"
#include "kernel/process.h"
#include "kernel/sched.h"
#include "kernel/signal.h"
#include "linux/errno.h"
#include "linux/sched.h"

namespace kernel
{

namespace
{

// Signals whose default action does nothing here: ignored ones, and the stop signals (the board's
// processes are never stopped; a call they interrupt is restarted).
bool default_ignored(int sig)
{
    return sig == SIGCHLD || sig == SIGWINCH || sig == SIGURG || sig == SIGCONT;
}

bool default_stops(int sig)
{
    return sig == SIGSTOP || sig == SIGTSTP || sig == SIGTTIN || sig == SIGTTOU;
}

bool ignored(const Task *t, int sig)
{
    const SignalAction &a = t->signals.actions[sig];
    return a.disposition == SignalDisposition::ignore ||
           (a.disposition == SignalDisposition::default_action && default_ignored(sig));
}

} // namespace

bool valid_signal(int sig)
{
    return sig >= 1 && sig <= _NSIG;
}

bool default_terminates(int sig)
{
    return valid_signal(sig) && !default_ignored(sig) && !default_stops(sig);
}

bool is_restart(long result)
{
    return result == -ERESTARTSYS || result == -ERESTARTNOINTR || result == -ERESTARTNOHAND;
}

int send_signal(Task *t, int sig)
{
    if (sig < 0 || sig > _NSIG)
        return -EINVAL;
    if (!t || t->mode == TaskMode::dead)
        return -ESRCH;
    if (sig == 0 || t->kind != TaskKind::process)
        return 0;
    // An ignored signal is discarded when it is sent: it never interrupts a sleep.
    if (ignored(t, sig))
        return 0;
    t->signals.pending.set(static_cast<std::size_t>(sig));
    if (t->ts.state == TASK_INTERRUPTIBLE)
        try_to_wake_up(t, TASK_INTERRUPTIBLE);
    process_signal_arrived(t);
    return 0;
}

int set_signal_action(Task *t, int sig, SignalAction action)
{
    if (!valid_signal(sig) || sig == SIGKILL || sig == SIGSTOP)
        return -EINVAL;
    t->signals.actions[sig] = std::move(action);
    if (ignored(t, sig))
        t->signals.pending.reset(static_cast<std::size_t>(sig));
    return 0;
}

SignalDelivery signal_return(Task *t, long result, bool in_syscall)
{
    SignalDelivery d;
    d.result = result;
    // Restart codes are looked at only while a signal is delivered: with none pending, one that a
    // driver returned reaches user code as it is.
    const bool delivering = t->signals.pending.any();
    bool first_restarts = false;
    // Most returns find nothing pending: the scan of every signal is for those that do.
    for (int sig = t->signals.pending.any() ? 1 : _NSIG + 1; sig <= _NSIG; sig++) {
        if (!t->signals.pending.test(static_cast<std::size_t>(sig)))
            continue;
        t->signals.pending.reset(static_cast<std::size_t>(sig));
        const SignalAction &a = t->signals.actions[sig];
        switch (a.disposition) {
        case SignalDisposition::ignore:
            break;
        case SignalDisposition::default_action:
            if (default_terminates(sig)) {
                // It stays pending while the process exits: a release that waits interruptibly
                // while the files are closed fails at once.
                t->signals.pending.set(static_cast<std::size_t>(sig));
                d.fatal = sig;
                return d;
            }
            break;
        case SignalDisposition::handler:
        case SignalDisposition::handler_restart:
            if (d.handlers.empty())
                first_restarts = a.disposition == SignalDisposition::handler_restart;
            d.handlers.emplace_back(sig, a.handler);
            break;
        }
    }
    if (!in_syscall || !delivering || !is_restart(result))
        return d;
    if (d.handlers.empty()) {
        d.restart = true; // no handler ran: the call goes on as if nothing happened
    } else if (result == -ERESTARTNOINTR || (result == -ERESTARTSYS && first_restarts)) {
        d.restart = true;
    } else {
        d.result = -EINTR;
    }
    return d;
}

void run_signal_handlers(Task *, const SignalDelivery &d)
{
    for (const auto &[sig, handler] : d.handlers)
        if (handler)
            handler(sig);
}

extern "C" {

int signal_pending(struct task_struct *p)
{
    return task_of(p)->signals.pending.any() ? 1 : 0;
}
KERNEL_EXPORT(signal_pending);

int send_sig(int sig, struct task_struct *p, int)
{
    return send_signal(task_of(p), sig);
}
KERNEL_EXPORT(send_sig);

} // extern "C"

} // namespace kernel
