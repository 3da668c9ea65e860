#ifndef BOARD_AGENT_CHILDREN_H
#define BOARD_AGENT_CHILDREN_H

/* The board processes the agent made, what each has going on, and what they did: the events
 * (protocol.h) taken in since the host last asked. Every result is >= 0 or minus the board's
 * error number. */

#include <stdbool.h>
#include <stdint.h>

#include "protocol.h"

long children_init(void);

/* A new process; with a parent (non-zero), one that shares the parent's open files. */
long child_spawn(const char *name, int parent, uint32_t *slot_address);
/* Starts a call in the process: -ESRCH when it has ended, -EBUSY while it is in one. */
long child_call(const struct agent_call *c);
/* Makes a call that does not block and waits for its result. */
long child_call_now(const struct agent_call *c);
long child_sigaction(int pid, uint32_t sig, uint32_t disposition, uint32_t flags);
/* Executes /bin/ARGS[0] in the process (argc strings, each ending in NUL, length bytes in
 * all): 0 once it runs the program, whose output the agent then takes in. */
long child_exec(int pid, uint32_t argc, const char *args, uint32_t length);
/* Hands out what the programs wrote since the last time: whole records, at most cap bytes. */
uint32_t children_take_output(uint8_t *out, uint32_t cap);
/* Kills the process and waits until it is reaped: its wait status. */
long child_end(int pid);
/* The process's memory from address for length bytes, where the agent shares it (its slot);
 * NULL when the range is outside the slot, or a byte of it is not mapped in the process with
 * the protection asked for (readable; writable too for write). */
uint8_t *child_memory(int pid, uint32_t address, uint32_t length, bool write);

/* Waits until every task but the agent sleeps or has ended; then hands out the events taken in
 * since the last time (at most cap, the rest wait) and the calls still going on. */
void children_settle(void);
uint32_t children_take_events(struct agent_event *out, uint32_t cap);
uint32_t children_pending(struct agent_pending *out, uint32_t cap);

#endif
