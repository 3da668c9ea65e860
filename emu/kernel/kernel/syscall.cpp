#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "kernel/cpu.h"
#include "kernel/debug.h"
#include "kernel/process.h"
#include "kernel/sched.h"
#include "kernel/signal.h"
#include "kernel/syscall.h"
#include "linux/kernel.h"

namespace kernel
{

namespace
{

std::string task_state_name(long state)
{
    if (state == TASK_INTERRUPTIBLE)
        return "TASK_INTERRUPTIBLE";
    if (state == TASK_UNINTERRUPTIBLE)
        return "TASK_UNINTERRUPTIBLE";
    return std::to_string(state);
}

// Kernel code must give back every lock before the return to user mode.
void check_locks_released(Task *t)
{
    if (t->spinlocks_held || t->bkl_depth) {
        report_bug("BUG: lock held when returning to user space!");
        printk(KERN_ERR "%s/%d is leaving the kernel with %d spinlock(s) and the big kernel lock "
                        "taken %d time(s)\n",
               t->ts.comm, t->ts.pid, t->spinlocks_held, t->bkl_depth);
        t->spinlocks_held = 0;
        t->bkl_depth = 0;
    }
    if (t->irqs_disabled) {
        report_bug("BUG: returning to user space with interrupts disabled");
        t->irqs_disabled = false;
    }
    // A state set for a sleep that never came: the next schedule() would sleep without a waker.
    if (t->ts.state != TASK_RUNNING) {
        report_bug("BUG: returning to user space in state %s",
                   task_state_name(t->ts.state).c_str());
        printk(KERN_ERR "%s/%d set its state for a sleep and did not set it back to "
                        "TASK_RUNNING\n",
               t->ts.comm, t->ts.pid);
        t->ts.state = TASK_RUNNING;
    }
}

// Acts on what the host asked and on the pending signals, still holding the CPU. A call that
// ended with a result of its own (not a restart code) returned before the process ended.
SignalDelivery signals_on_return(Task *t, long result, bool in_syscall)
{
    emu::Outcome end;
    end.call_returned = in_syscall && !is_restart(result);
    end.call_result = end.call_returned ? result : 0;
    if (int status; process_exit_requested(t, &status)) {
        end.exited = true;
        end.status = status;
        do_exit(t, end);
    }
    SignalDelivery d = signal_return(t, result, in_syscall);
    if (d.fatal) {
        end.signal = d.fatal;
        do_exit(t, end);
    }
    return d;
}

// A system call's kernel code, run on the process's stack one piece at a time: from an entry to
// the kernel to the next return to user mode, where what the signals ask is done in user mode.
struct Call {
    Task *task;
    long (*body)(void *context);
    void *context;
    SignalDelivery delivery;
    bool entry_handlers = false; // delivery holds the handlers due before the body
    std::exception_ptr error;
};

void run_body(Call &call)
{
    Task *t = call.task;
    long result;
    try {
        result = call.body(call.context);
    } catch (...) {
        check_locks_released(t);
        cpu_leave(t);
        throw;
    }
    check_locks_released(t);
    call.delivery = signals_on_return(t, result, true);
    cpu_leave(t);
}

// Signals that came while the process ran user code are delivered before the call.
void enter_call(void *arg) noexcept
{
    Call &call = *static_cast<Call *>(arg);
    try {
        cpu_enter(call.task);
        SignalDelivery entry = signals_on_return(call.task, 0, false);
        if (!entry.handlers.empty()) {
            cpu_leave(call.task);
            call.delivery = std::move(entry);
            call.entry_handlers = true;
            return;
        }
        run_body(call);
    } catch (...) {
        call.error = std::current_exception();
    }
}

void run_call(void *arg) noexcept
{
    Call &call = *static_cast<Call *>(arg);
    try {
        cpu_enter(call.task);
        run_body(call);
    } catch (...) {
        call.error = std::current_exception();
    }
}

void run_on_stack(Call &call, void (*code)(void *arg) noexcept)
{
    call.error = nullptr;
    cpu_run_on_stack(call.task, code, &call);
    if (call.error)
        std::rethrow_exception(call.error);
}

} // namespace

long syscall_run(long (*body)(void *context), void *context)
{
    Task *t = current_task();
    if (t->kind != TaskKind::process)
        throw std::logic_error("a system call outside the user code of a process");
    if (auto end = process_end(t))
        throw ProcessEnd{*end};
    if (t->mode != TaskMode::user)
        throw std::logic_error("a system call from kernel code");

    Call call{t, body, context, {}, false, nullptr};
    run_on_stack(call, enter_call);
    if (call.entry_handlers) {
        run_signal_handlers(t, call.delivery);
        run_on_stack(call, run_call);
    }
    for (;;) {
        run_signal_handlers(t, call.delivery);
        if (!call.delivery.restart)
            return call.delivery.result;
        run_on_stack(call, run_call);
    }
}

} // namespace kernel
