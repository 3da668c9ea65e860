#ifndef EMU_KERNEL_SIGNAL_H
#define EMU_KERNEL_SIGNAL_H

// Signals of a task: what is pending, what each signal does, and the rules applied on the way
// back to user mode.

#include <bitset>
#include <functional>
#include <utility>
#include <vector>

#include "linux/signal.h"

namespace kernel
{

struct Task;

enum class SignalDisposition {
    default_action,
    ignore,
    handler,
    handler_restart, // a handler installed with SA_RESTART
};

struct SignalAction {
    SignalDisposition disposition = SignalDisposition::default_action;
    // User code run on delivery, in user mode of the receiving process; may be empty.
    std::function<void(int)> handler;
};

struct SignalState {
    std::bitset<_NSIG + 1> pending;
    SignalAction actions[_NSIG + 1];
};

bool valid_signal(int sig);
// The default action of a signal ends the process (no core dumps on this board).
bool default_terminates(int sig);
// -ERESTARTSYS, -ERESTARTNOINTR or -ERESTARTNOHAND: a call to restart, or to fail with -EINTR.
bool is_restart(long result);

// Makes sig pending for t (and wakes it from an interruptible sleep) unless t ignores it; a
// signal to a kernel thread or an interrupt is dropped. 0, or -EINVAL, -ESRCH.
int send_signal(Task *t, int sig);
// Changes a disposition; SIGKILL and SIGSTOP cannot be changed. Ignoring a signal discards it if
// it is pending. 0 or -EINVAL.
int set_signal_action(Task *t, int sig, SignalAction action);

// What the return to user mode does with the pending signals, decided under the CPU.
struct SignalDelivery {
    int fatal = 0;        // the signal that ends the process, or 0
    bool restart = false; // the system call runs again
    long result = 0;      // what user code gets when there is no restart
    // Handlers to run in user mode, in delivery order.
    std::vector<std::pair<int, std::function<void(int)>>> handlers;
};
// result is the system call's result; in_syscall false for an entry from user mode without one.
SignalDelivery signal_return(Task *t, long result, bool in_syscall);
// Runs the handlers of a delivery in user mode (outside the CPU).
void run_signal_handlers(Task *t, const SignalDelivery &d);

} // namespace kernel

#endif
