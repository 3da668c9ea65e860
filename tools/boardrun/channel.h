#ifndef BOARDRUN_CHANNEL_H
#define BOARDRUN_CHANNEL_H

/* Between the runner and each process it made: a stream socket pair, and a part of one shared
 * memory mapping (the process's slot) that holds the data of its calls at the same address on both
 * sides. The runner asks, the process answers:
 *   request CALL: make system call nr with these arguments, with a range of the slot protected
 *                 as asked while the call runs (buf=readonly, buf=short:N);
 *   request SPAWN: make a process that shares this one's open files; the request carries the new
 *                  process's end of its channel (SCM_RIGHTS).
 * and the process tells: RESULT (of the request), SIGNAL (a handler caught one). */

#include <stddef.h>
#include <stdint.h>

/* The descriptor of a process's end of its channel: far above anything a script opens. */
#define CHANNEL_FD 1023

#define MAX_PROCESSES 24
#define SLOT_SIZE     (2u << 20)

enum request_kind { REQUEST_CALL = 1, REQUEST_SPAWN = 2 };
enum message_kind { MESSAGE_RESULT = 1, MESSAGE_SIGNAL = 2 };

struct request {
    uint32_t kind;
    int32_t nr;
    int32_t args[7];
    uint32_t protect_addr; /* pages protected as protect_prot during the call; len 0: none */
    uint32_t protect_len;
    uint32_t protect_prot;
    char name[16]; /* SPAWN: the new process's name */
};

struct message {
    uint32_t kind;
    int32_t value;
};

/* The shared memory: MAX_PROCESSES slots, then one page that is never mapped. */
extern uint8_t *shared_slots;
uint8_t *slot_of(int index);
/* An address with nothing mapped there, in every process. */
uint32_t unmapped_address(void);
/* Maps the slots; once, before the first process is made. False when there is no memory. */
int channel_init(void);

/* Sends a request, with a descriptor to pass along (or -1). */
long channel_send(int fd, const struct request *r, int pass_fd);

/* The process side: serves requests on CHANNEL_FD until the runner goes away. */
__attribute__((noreturn)) void serve_as_process(const char *name, int channel);

/* The handler that trap installs: it tells the runner which signal it caught. */
void caught_signal(int sig);

#endif
