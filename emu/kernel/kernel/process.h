#ifndef EMU_KERNEL_PROCESS_H
#define EMU_KERNEL_PROCESS_H

// User processes inside the kernel: the exit path and what the signal and system-call code ask of
// a process. The host side is emu/process.h.

#include <optional>

#include <emu/process.h>

namespace kernel
{

struct Task;

// Thrown on a process's thread when the process has ended, to unwind its user code. Not an
// std::exception, so that user code catching those lets it through.
struct ProcessEnd {
    emu::Outcome outcome;
};

// A signal became pending: an idle process wakes up to act on it.
void process_signal_arrived(Task *t);
// True when the host asked the process to exit; sets the status it gave.
bool process_exit_requested(Task *t, int *status);
// Ends the process, holding the CPU in its context: closes its files, frees its memory, gives up
// the CPU and unwinds its user code.
[[noreturn]] void do_exit(Task *t, const emu::Outcome &how);
// How the process ended, once it has.
std::optional<emu::Outcome> process_end(Task *t);

// At shutdown: SIGKILL to every process; then, once the board has settled, the threads of the
// ended ones are joined and those that could not end are reported and left behind.
void processes_kill_all();
void processes_reap();

} // namespace kernel

#endif
