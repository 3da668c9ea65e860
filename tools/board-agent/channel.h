#ifndef BOARD_AGENT_CHANNEL_H
#define BOARD_AGENT_CHANNEL_H

/* Between the agent and each board process it made: a stream socket pair, and a slot of one
 * shared memory mapping that holds the process's call data at the same address on both sides.
 * The agent asks (child_request), the process answers (child_message): the result of the
 * request, or a signal one of its handlers caught. */

#include <stdint.h>

#include "protocol.h"

/* The descriptor of a process's end of its channel: far above anything a board program opens. */
#define CHANNEL_FD 1023

#define MAX_CHILDREN 32
#define SLOT_SIZE    (2u << 20)

enum child_request_kind { CHILD_CALL = 1, CHILD_SPAWN = 2, CHILD_SIGACTION = 3, CHILD_EXEC = 4 };
enum child_message_kind { CHILD_RESULT = 1, CHILD_CAUGHT = 2 };

struct child_request {
    uint32_t kind;
    struct agent_call call;              /* CHILD_CALL */
    uint32_t signal, disposition, flags; /* CHILD_SIGACTION */
    char name[16];                       /* CHILD_SPAWN: the new process's name */
    uint32_t argv; /* CHILD_EXEC: the program's arguments, in the process's slot; the output's
                    * pipe comes with it */
};

struct child_message {
    uint32_t kind;
    int32_t value;
};

/* The shared memory: MAX_CHILDREN slots, then one page that is never mapped. */
uint8_t *slot_of(int index);
uint32_t unmapped_address(void);
/* Maps the slots; once, before the first process is made. */
long channel_init(void);

/* Sends a request, with a descriptor to pass along (or -1). */
long channel_send(int fd, const struct child_request *r, int pass_fd);

/* The process side: serves requests on CHANNEL_FD until the agent goes away. */
__attribute__((noreturn)) void serve_as_child(const char *name, int channel);

#endif
