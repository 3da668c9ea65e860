#ifndef EMU_KERNEL_USER_SIDE_H
#define EMU_KERNEL_USER_SIDE_H

// The user side of a process: its user code runs on a stack of its own (host/context.h) that any
// host thread of one pool runs, so that a process whose system call ends, or that is given code,
// needs no host thread of its own woken: a thread of the pool that is awake takes it up, often the
// one that made it ready. The pool has one host thread for each user side; a side that is ready
// therefore always finds a thread, also while others wait in user code for something of the host.

#include "kernel/cpu.h"

namespace kernel
{

struct Task;
struct UserSide;

// A user side for the process t that runs entry(arg) when it first runs (its end ends the side),
// and one more host thread in the pool.
UserSide *user_side_create(Task *t, void (*entry)(void *arg), void *arg);
// What the user side waits for may have come: it runs again. Call with sched_lock held.
void user_side_kick(UserSide *u);
// From the side's own code, sched_lock held: gives its host thread up until the next kick. Like a
// condition variable's wait, it may return without one: look again.
void user_side_wait(SchedLock &lock, UserSide *u);
// Once the side's process is dead: waits for its thread and frees the side, unless that thread
// runs the side of a live process (stuck on the CPU, or in user code that never returns); then
// both are left as they are and the result is false.
bool user_side_release(UserSide *u);

} // namespace kernel

#endif
